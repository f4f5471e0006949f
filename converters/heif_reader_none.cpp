// The HEIC and AVIF reader of a build without libheif: every such file is
// refused.
#include "heif_reader.h"

bool heif_read_rows(const decoded_read_fn&, const char* name, heif_kind kind, const decoded_rows&, read_result* r)
{
    *r = read_failed(read_status::not_read_here, name, kind == heif_kind::avif ? "AVIF" : "HEIC");
    read_set_detail(r, "libheif");
    return false;
}
