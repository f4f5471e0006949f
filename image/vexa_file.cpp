// Reading vexa image files: the packed pixel bytes, nothing else, in one
// read.  (Writing them is vexa_save.cpp, so that a program that only reads
// links nothing of the replace service.)
#include "vexa.h"
#include "dos_out.h"
#include "host_file.h"

int16_t vexa_load(vexa_image* img, const char* name)
{
    int fd = host_open_read(name);
    if (fd < 0) {
        plat_report(PLAT_CANNOT_OPEN, name);
        return 0;
    }
    int32_t length = host_file_length(fd);
    img->size = length;
    // A file with no length to report (a pipe) is asked for the most an
    // image can hold; the count read decides.
    int32_t want = (length < 0 || length > VEXA_MAX_BYTES) ? VEXA_MAX_BYTES : length;
    img->size = host_read(fd, img->pixels, want);
    host_close(fd);
    return vexa_lookup_size(img);
}
