/*
 * Holds why a reading failed and turns it into the caller's read_result. set records a kind and
 * its text; put_result later maps the kind to a status, with a detail only for nameless chunks,
 * bad checksums and damage.
 */
#include "png_fault.h"

#include <cstdio>
#include <string>

#include "read_limits.h"

namespace png_detail {

void fault::set(failure k, const char* what)
{
    kind = k;
    // Passing what through "%s" keeps a percent sign in it literal, and a message too long for
    // text is cut.
    std::snprintf(text, sizeof text, "%s", what);
}

void put_result(const fault& f, const char* name, read_result* result)
{
    switch (f.kind) {
    case failure::none:
    // An exception leaves the same default result as no fault at all.
    case failure::thrown: *result = read_result{}; return;
    case failure::stopped: *result = read_failed(read_status::stopped, name, "PNG"); return;
    case failure::not_png: *result = read_failed(read_status::not_png, name, "PNG"); return;
    case failure::truncated: *result = read_failed(read_status::truncated, name, "PNG"); return;
    case failure::no_name:
        *result = read_failed(read_status::damaged, name, "PNG");
        read_set_detail(result, "a chunk without a name");
        return;
    case failure::bad_checksum:
        *result = read_failed(read_status::bad_checksum, name, "PNG");
        read_set_detail(result, "%.4s", f.text);
        return;
    case failure::damaged:
        *result = read_failed(read_status::damaged, name, "PNG");
        read_set_detail(result, "%s", f.text);
        return;
    case failure::read_error: *result = read_failed(read_status::cannot_read, name, "PNG"); return;
    case failure::no_memory: *result = read_failed(read_status::out_of_memory, name, "PNG"); return;
    case failure::too_much_memory: *result = read_too_much_memory(name); return;
    }
}

}  // namespace png_detail
