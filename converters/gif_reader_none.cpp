// The GIF reader of a build without giflib: every GIF is refused.
#include "gif_reader.h"

bool gif_read_rows(const decoded_read_fn&, const char* name, const decoded_rows&, read_result* r)
{
    *r = read_failed(read_status::not_read_here, name, "GIF");
    read_set_detail(r, "giflib");
    return false;
}
