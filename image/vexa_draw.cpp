// Drawing a picture on the screen, a row of pixel bytes at a time.
#include "vexa.h"
#include "gr.h"

void vexa_draw(vexa_image* img, int16_t x, int16_t y)
{
    const int16_t row_bytes = static_cast<int16_t>(img->width / 4);
    // A reversed level is the level of the complement of its two bits.
    const uint8_t flip = img->reverse_f != 0 ? 0xFF : 0x00;
    for (int16_t r = 0; r < img->height; ++r) {
        const int32_t row_start = (static_cast<int32_t>(r) * img->width) / 4;
        // The dimensions come from the size table, so every row lies inside
        // the pixel bytes; this only guards a record whose fields were set
        // by hand.
        if (row_start + row_bytes > VEXA_MAX_BYTES)
            return;
        // Columns are formed in 16 bits and wrap like every other screen
        // coordinate; nothing is clipped.
        gr_put_row(static_cast<uint16_t>(x), static_cast<int16_t>(y + r), img->pixels + row_start, row_bytes, flip);
    }
}
