// Drawing a picture on the screen, one pixel at a time through gr_pset.
#include "vexa.h"
#include "gr.h"

void vexa_draw(vexa_image* img, int16_t x, int16_t y)
{
    const int16_t row_bytes = static_cast<int16_t>(img->width / 4);
    for (int16_t r = 0; r < img->height; ++r) {
        const int32_t row_start = (static_cast<int32_t>(r) * img->width) / 4;
        // The dimensions come from the size table, so every row lies inside
        // the pixel bytes; this only guards a record whose fields were set
        // by hand.
        if (row_start + row_bytes > VEXA_MAX_BYTES)
            return;
        const int16_t screen_y = static_cast<int16_t>(y + r);
        for (int16_t c = 0; c < row_bytes; ++c) {
            uint8_t v = img->pixels[row_start + c];
            for (int16_t k = 0; k < 4; ++k) {
                uint8_t level = static_cast<uint8_t>(v & 3);
                if (img->reverse_f != 0)
                    level = static_cast<uint8_t>(3 - level);
                // Columns are formed in 16 bits and wrap like every other
                // screen coordinate; nothing is clipped.
                gr_pset(static_cast<uint16_t>(x + 4 * c + k), screen_y, level);
                v = static_cast<uint8_t>(v >> 2);
            }
        }
    }
}
