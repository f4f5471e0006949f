// The JPEG reader of a build without libjpeg: every JPEG is refused.
#include "dos_out.h"
#include "jpeg_reader.h"

bool jpeg_read_rows(const jpeg_read_fn&, const char* name, const jpeg_rows&)
{
    plat_printf(PLAT_STDERR, "%s is a JPEG, which this build of img2vexa does not read (it was built without libjpeg)\n",
                name);
    return false;
}
