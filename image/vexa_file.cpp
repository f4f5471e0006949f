// Vexa image files: the packed pixel bytes, nothing else, moved in one read
// or one write.
#include "vexa.h"
#include "dos_out.h"
#include "host_file.h"
#include "host_replace.h"

int16_t vexa_load(vexa_image* img, const char* name)
{
    int fd = host_open_read(name);
    if (fd < 0) {
        plat_printf(PLAT_STDERR, "cannot open %s\n", name);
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

// The file is replaced whole (host_replace.h): when anything fails, the
// old file stays as it was.
int16_t vexa_save(vexa_image* img, const char* name)
{
    host_replace* r = host_replace_open(name);
    if (r == nullptr) {
        plat_printf(PLAT_STDERR, "cannot open %s\n", name);
        return 0;
    }
    // A negative size (left by a failed read) writes nothing and fails; a
    // size past the record is never written beyond its pixel bytes.
    int32_t want = img->size;
    int32_t written = -1;
    if (want >= 0) {
        if (want > VEXA_MAX_BYTES)
            want = VEXA_MAX_BYTES;
        written = want == 0 ? 0 : host_write(host_replace_handle(r), img->pixels, want);
    }
    if (img->size < 0 || written != img->size) {
        host_replace_cancel(r);
        plat_printf(PLAT_STDERR, "write error %s\n", name);
        return 0;
    }
    if (!host_replace_commit(r)) {
        plat_printf(PLAT_STDERR, "write error %s\n", name);
        return 0;
    }
    return 1;
}
