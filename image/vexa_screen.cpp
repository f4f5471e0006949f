// A vexa image out of the screen memory, and the visible area as greys.
#include "vexa_screen.h"

#include <array>
#include <cstring>

#include "gr.h"
#include "vexa_levels.h"

void vexa_screen_grab(const uint8_t* window, int16_t x, int16_t y, const vexa_size_row* size, bool reverse,
                      vexa_image* img)
{
    img->size = size->size;
    img->height = size->height;
    img->width = size->width;
    // Read only: the target's pointer is not const, its window never written.
    const gr_screen copy{const_cast<uint8_t*>(window)};
    for (int16_t r = 0; r < img->height; ++r) {
        for (int16_t c = 0; c < img->width; ++c) {
            const auto px = static_cast<int16_t>(x + c);
            const auto py = static_cast<int16_t>(y + r);
            const int level = gr_screen_pget(&copy, static_cast<uint16_t>(px), py);
            vexa_set_pixel(img, c, r, reverse ? 3 - level : level);
        }
    }
}

namespace {

// The greys of the four pixels of every screen byte, leftmost first.
constexpr auto GREYS_OF = vexa_byte_table<uint8_t>(VEXA_GREY);

constexpr int ROW_BYTES = GR_WIDTH / 4;  // visible bytes of a pixel row

}  // namespace

std::vector<uint8_t> vexa_screen_greys(const uint8_t* rows, std::size_t pitch, int scale, bool tall, int* width,
                                       int* height)
{
    const int row_repeat = tall ? 2 * scale : scale;
    *width = GR_WIDTH * scale;
    *height = GR_HEIGHT * row_repeat;
    std::vector<uint8_t> pixels(static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height));
    for (int y = 0; y < GR_HEIGHT; ++y) {
        const uint8_t* row = rows + static_cast<std::size_t>(y) * pitch;
        uint8_t* first = &pixels[static_cast<std::size_t>(y) * row_repeat * *width];
        for (int b = 0; b < ROW_BYTES; ++b) {
            const std::array<uint8_t, 4>& greys = GREYS_OF[row[b]];
            if (scale == 1) {
                std::memcpy(first + 4 * b, greys.data(), 4);
            } else {
                for (int k = 0; k < 4; ++k)
                    std::memset(first + (4 * b + k) * scale, greys[static_cast<std::size_t>(k)],
                                static_cast<std::size_t>(scale));
            }
        }
        for (int r = 1; r < row_repeat; ++r)
            std::memcpy(first + static_cast<std::size_t>(r) * *width, first, static_cast<std::size_t>(*width));
    }
    return pixels;
}
