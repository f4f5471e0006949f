#include "png_fault.h"

#include <cstdio>

#include "dos_out.h"
#include "read_limits.h"

namespace png_detail {

void fault::set(failure k, const char* what)
{
    kind = k;
    std::snprintf(text, sizeof text, "%s", what);
}

void report(const char* name, const fault& f)
{
    switch (f.kind) {
    case failure::not_png: plat_printf(PLAT_STDERR, "%s is not a PNG\n", name); break;
    case failure::truncated: plat_printf(PLAT_STDERR, "%s is a truncated PNG\n", name); break;
    case failure::no_name: plat_printf(PLAT_STDERR, "%s is a damaged PNG: a chunk without a name\n", name); break;
    case failure::bad_checksum:
        plat_printf(PLAT_STDERR, "%s has a bad checksum in its %.4s chunk\n", name, f.text);
        break;
    case failure::damaged: plat_printf(PLAT_STDERR, "%s is a damaged PNG: %s\n", name, f.text); break;
    case failure::read_error: plat_printf(PLAT_STDERR, "cannot read %s\n", name); break;
    case failure::no_memory: plat_printf(PLAT_STDERR, "out of memory reading %s\n", name); break;
    case failure::too_much_memory: read_report_memory(name); break;
    case failure::none:
    case failure::stopped:
    case failure::thrown: break;
    }
}

}  // namespace png_detail
