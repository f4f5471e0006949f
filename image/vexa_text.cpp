// Text pictures: one level character per pixel, one line per row.
#include "vexa.h"
#include "dos_out.h"
#include "text_in.h"

namespace {
constexpr int32_t LINE_BYTES = 128;
}

int16_t vexa_load_text(vexa_image* img, const char* name)
{
    plat_text_in* in = plat_text_open(name);
    if (in == nullptr) {
        plat_printf(PLAT_STDERR, "cannot open %s\n", name);
        return 0;
    }
    // Packing continues after whatever the record holds, but never past its
    // last pixel byte.
    if (img->size < 0)
        img->size = 0;
    char line[LINE_BYTES];
    while (img->size < VEXA_MAX_BYTES) {
        // A line of a newline alone packs nothing.
        plat_text_skip_line_ends(in);
        if (plat_text_gets(in, line, LINE_BYTES) == 0)
            break;
        int32_t len = 0;
        while (line[len] != '\0')
            ++len;
        // A group may reach the NUL and the byte after it; both read as
        // level 0, so no earlier line's leftovers leak into this one.
        for (int32_t p = 0; p + 1 < len; p += 4) {
            uint8_t v = 0;
            for (int32_t k = 0; k < 4; ++k) {
                int32_t at = p + k;
                uint8_t level = at < len ? static_cast<uint8_t>(vexa_char_level(line[at])) : 0;
                v = static_cast<uint8_t>(v | (level << (2 * k)));
            }
            img->pixels[img->size++] = v;
            if (img->size >= VEXA_MAX_BYTES)
                break;
        }
    }
    plat_text_close(in);
    return vexa_lookup_size(img);
}

void vexa_print_text(vexa_image* img)
{
    const int16_t row_bytes = static_cast<int16_t>(img->width / 4);
    for (int16_t r = 0; r < img->height; ++r) {
        const uint8_t* row = img->pixels + (r * img->width) / 4;
        for (int16_t c = 0; c < row_bytes; ++c) {
            uint8_t v = row[c];
            for (int16_t k = 0; k < 4; ++k) {
                int16_t level = static_cast<int16_t>(v & 3);
                if (img->reverse_f != 0)
                    level = static_cast<int16_t>(3 - level);
                plat_putc(PLAT_STDOUT, vexa_level_chars[level]);
                v = static_cast<uint8_t>(v >> 2);
            }
        }
        plat_putc(PLAT_STDOUT, '\n');
    }
}
