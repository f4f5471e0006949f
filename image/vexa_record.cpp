// The record, its size table and the lookups in it, and its small accessors.
#include "vexa.h"

#include <cstring>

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

namespace {

// The first row of the table that answers to is, or null.
template <typename Test>
const vexa_size_row* find_size(Test is)
{
    for (const vexa_size_row& row : vexa_size_table) {
        if (is(row))
            return &row;
    }
    return nullptr;
}

// n in decimal at out; the position after its last digit.
char* put_decimal(char* out, uint16_t n)
{
    char digits[5];
    int k = 0;
    unsigned u = n;
    do {
        digits[k++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    while (k > 0)
        *out++ = digits[--k];
    return out;
}

}  // namespace

const vexa_size_row* vexa_size_of_bytes(int32_t n)
{
    return find_size([n](const vexa_size_row& row) { return row.size == n; });
}

const vexa_size_row* vexa_size_of(int32_t width, int32_t height)
{
    return find_size([=](const vexa_size_row& row) { return row.width == width && row.height == height; });
}

const vexa_size_row* vexa_size_named(const char* word)
{
    return find_size([word](const vexa_size_row& row) {
        char name[VEXA_SIZE_NAME_BYTES];
        vexa_size_name(&row, name);
        return std::strcmp(name, word) == 0;
    });
}

void vexa_size_name(const vexa_size_row* row, char (&out)[VEXA_SIZE_NAME_BYTES])
{
    char* end = put_decimal(out, static_cast<uint16_t>(row->width));
    *end++ = 'x';
    *put_decimal(end, static_cast<uint16_t>(row->height)) = '\0';
}

int16_t vexa_lookup_size(vexa_image* img)
{
    const vexa_size_row* row = vexa_size_of_bytes(img->size);
    if (row == nullptr)
        return 0;
    img->height = row->height;
    img->width = row->width;
    return 1;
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
