/*
 * Packs a refusal into a read_result; the caller has already compared the picture with its limit.
 */
#include "read_limits.h"

read_result read_too_large(const char* name, uint64_t width, uint64_t height, const char* most)
{
    read_result r = read_failed(read_status::too_large, name);
    r.width = width;
    r.height = height;
    read_set_detail(&r, "%s", most);
    return r;
}

read_result read_too_much_memory(const char* name) { return read_failed(read_status::too_much_memory, name); }
