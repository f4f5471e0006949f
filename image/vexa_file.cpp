// Reading vexa image files: the packed pixel bytes, nothing else, in one
// read.  (Writing them is vexa_save.cpp, so that a program that only reads
// links nothing of the replace service.)
#include "vexa.h"
#include "dos_out.h"
#include "host_file.h"

#include <cerrno>

int16_t vexa_load_result(vexa_image* img, const char* name, plat_result* r)
{
    plat_result result;
    const int16_t found = [&]() -> int16_t {
        int fd = host_open_read(name);
        if (fd < 0) {
            result = plat_failed(plat_status::cannot_open, name, errno);
            return 0;
        }
        int32_t length = host_file_length(fd);
        img->size = length;
        // A file with no length to report (a pipe) is asked for the most an
        // image can hold; the count read decides.
        int32_t want = (length < 0 || length > VEXA_MAX_BYTES) ? VEXA_MAX_BYTES : length;
        img->size = host_read(fd, img->pixels, want);
        const int err = errno;
        host_close(fd);
        if (img->size < 0) {
            result = plat_failed(plat_status::cannot_read, name, err);
            return 0;
        }
        if (vexa_lookup_size(img))
            return 1;
        result = plat_failed(plat_status::wrong_length, name, 0);
        result.length = img->size;
        return 0;
    }();
    if (r != nullptr)
        *r = result;
    return found;
}

int16_t vexa_load(vexa_image* img, const char* name)
{
    plat_result r;
    const int16_t loaded = vexa_load_result(img, name, &r);
    plat_report_result(r);
    return loaded;
}
