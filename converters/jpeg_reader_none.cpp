// The JPEG reader of a build without libjpeg: every JPEG is refused.
#include "jpeg_reader.h"

bool jpeg_read_rows(const jpeg_read_fn&, const char* name, const jpeg_rows&, read_result* r)
{
    if (r != nullptr) {
        *r = read_failed(read_status::not_read_here, name, "JPEG");
        read_set_detail(r, "libjpeg");
    }
    return false;
}
