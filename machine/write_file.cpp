#include "write_file.h"

#include "dos_out.h"
#include "host_file.h"
#include "host_replace.h"

int16_t plat_write_file(const char* name, const void* bytes, int32_t n)
{
    host_replace* r = host_replace_open(name);
    if (r == nullptr) {
        plat_printf(PLAT_STDERR, "cannot open %s\n", name);
        return 0;
    }
    const bool written = n == 0 || (n > 0 && host_write(host_replace_handle(r), bytes, n) == n);
    if (!written) {
        host_replace_cancel(r);
        plat_printf(PLAT_STDERR, "write error %s\n", name);
        return 0;
    }
    if (!host_replace_commit(r)) {
        plat_printf(PLAT_STDERR, "write error %s\n", name);
        return 0;
    }
    return 1;
}
