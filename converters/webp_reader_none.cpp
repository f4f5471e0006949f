// The WebP reader of a build without libwebp: every WebP is refused.
#include "webp_reader.h"

bool webp_read_rows(const decoded_read_fn&, const char* name, const decoded_rows&, read_result* r)
{
    *r = read_failed(read_status::not_read_here, name, "WebP");
    read_set_detail(r, "libwebp");
    return false;
}
