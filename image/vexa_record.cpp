// The record, its size table and its small accessors.
#include "vexa.h"
#include "dos_out.h"
#include "mem.h"

const vexa_size_row vexa_size_table[VEXA_SIZE_ROWS] = {
    {576, 48, 48},
    {256, 32, 32},
    {384, 24, 64},
};


vexa_image* vexa_new()
{
    auto* img = static_cast<vexa_image*>(plat_malloc(sizeof(vexa_image)));
    if (img == nullptr)
        return nullptr;
    img->size = 0;
    img->height = 0;
    img->width = 0;
    img->reverse_f = 0;
    return img;
}

void vexa_free(vexa_image* img)
{
    if (img != nullptr)
        plat_free(img);
}

int16_t vexa_lookup_size(vexa_image* img)
{
    for (const vexa_size_row& row : vexa_size_table) {
        if (row.size == img->size) {
            img->height = row.height;
            img->width = row.width;
            return 1;
        }
    }
    return 0;
}

int16_t vexa_char_level(char c)
{
    for (int16_t level = 0; level < 4; ++level) {
        if (vexa_level_chars[level] == c)
            return level;
    }
    return 0;
}

void vexa_set_reverse(vexa_image* img) { img->reverse_f = 1; }
void vexa_clear_reverse(vexa_image* img) { img->reverse_f = 0; }
int16_t vexa_height(vexa_image* img) { return img->height; }
int16_t vexa_width(vexa_image* img) { return img->width; }

void vexa_info(vexa_image* img)
{
    plat_hold(PLAT_STDOUT);  // the four lines in one write
    plat_printf(PLAT_STDOUT, "Size      = %4ld\n", static_cast<long>(img->size));
    plat_printf(PLAT_STDOUT, "Height    = %4d\n", img->height);
    plat_printf(PLAT_STDOUT, "Width     = %4d\n", img->width);
    // "reserse_f" is the machine's own spelling of the line: kept as it is,
    // since what the machine prints is printed byte for byte.
    plat_printf(PLAT_STDOUT, "reserse_f = %4d\n", img->reverse_f);
    plat_release(PLAT_STDOUT);
}
