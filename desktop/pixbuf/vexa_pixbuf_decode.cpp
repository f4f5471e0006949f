// The desktop loader's reading of a vexa image: bytes gathered as they come,
// the size by the image library's own table, and the greys of the levels.
#include "vexa_pixbuf_decode.h"

#include <algorithm>
#include <cstring>

#include "vexa_levels.h"

void vexa_pixbuf_start(vexa_image* img)
{
    img->size = 0;
    img->height = 0;
    img->width = 0;
    img->reverse_f = 0;
}

void vexa_pixbuf_gather(vexa_image* img, const uint8_t* bytes, std::size_t n)
{
    // A longer file is read as its first VEXA_MAX_BYTES bytes: the rest is
    // passed over, so that a long or endless stream costs no memory.
    const std::size_t room = static_cast<std::size_t>(VEXA_MAX_BYTES - img->size);
    const std::size_t take = std::min(n, room);
    if (take == 0)
        return;
    std::memcpy(img->pixels + img->size, bytes, take);
    img->size += static_cast<int32_t>(take);
}

bool vexa_pixbuf_finish(vexa_image* img, plat_result* r)
{
    plat_result result;
    const bool found = vexa_lookup_size(img) != 0;
    if (!found) {
        result = plat_failed(plat_status::wrong_length, VEXA_PIXBUF_NAME, 0);
        result.length = img->size;
    }
    if (r != nullptr)
        *r = result;
    return found;
}

void vexa_pixbuf_rgb_rows(const vexa_image* img, uint8_t* rgb, std::size_t rowstride)
{
    for (int y = 0; y < img->height; ++y) {
        uint8_t* out = rgb + static_cast<std::size_t>(y) * rowstride;
        for (int x = 0; x < img->width; ++x) {
            int level = vexa_pixel(img, x, y);
            if (img->reverse_f != 0)
                level = 3 - level;
            out[0] = out[1] = out[2] = VEXA_GREY[level];
            out += 3;
        }
    }
}
