// The BMP reader of a build without SDL2: every BMP is refused.
#include "bmp_reader.h"

bool bmp_read_rows(const decoded_read_fn&, const char* name, const decoded_rows&, read_result* r)
{
    *r = read_failed(read_status::not_read_here, name, "BMP");
    read_set_detail(r, "SDL2");
    return false;
}
