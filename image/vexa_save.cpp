// Writing vexa image files: the packed pixel bytes in one write.
#include "vexa.h"
#include "write_file.h"

// The file is replaced whole: when anything fails, the old file stays as it
// was.  A negative size (left by a failed read), or one past the record's
// pixel bytes, writes nothing and fails as a short write.
int16_t vexa_save_result(vexa_image* img, const char* name, plat_result* r)
{
    const int32_t n = img->size >= 0 && img->size <= VEXA_MAX_BYTES ? img->size : -1;
    return plat_write_file_result(name, img->pixels, n, r);
}

int16_t vexa_save(vexa_image* img, const char* name)
{
    plat_result r;
    const int16_t saved = vexa_save_result(img, name, &r);
    plat_report_result(r);
    return saved;
}
