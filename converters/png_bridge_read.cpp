// PNG to vexa image: the rows of the PNG row reader (png_rows.h), each
// grey and block checked against the levels.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "png_bridge.h"
#include "png_rows.h"
#include "vexa_levels.h"

namespace {

// The row of the size table that a picture of width x height fits at the
// scale, or null.
const vexa_size_row* size_at_scale(uint32_t width, uint32_t height, int scale)
{
    const auto s = static_cast<uint32_t>(scale);
    if (width % s != 0 || height % s != 0 || width / s > INT16_MAX || height / s > INT16_MAX)
        return nullptr;
    return vexa_size_of(static_cast<int32_t>(width / s), static_cast<int32_t>(height / s));
}

// A picture of a size no vexa image has at the scale: the sizes it may be,
// and the scales at which it would fit.
read_result wrong_size(const char* name, uint32_t width, uint32_t height, int scale)
{
    std::string sizes;
    for (int i = 0; i < VEXA_SIZE_ROWS; ++i) {
        const vexa_size_row& row = vexa_size_table[i];
        sizes += i == 0 ? "" : i + 1 == VEXA_SIZE_ROWS ? " or " : ", ";
        sizes += std::to_string(row.width * scale) + " x " + std::to_string(row.height * scale);
    }
    std::string fits;
    for (int s = 1; s <= PNG_BRIDGE_MAX_SCALE; ++s) {
        if (size_at_scale(width, height, s) != nullptr)
            fits += (fits.empty() ? "; " : " or ") + std::string("-scale:") + std::to_string(s);
    }
    if (!fits.empty())
        fits += " would fit";
    const std::string at = scale == 1 ? "" : " at -scale:" + std::to_string(scale);
    read_result r = read_failed(read_status::wrong_size, name);
    r.width = width;
    r.height = height;
    read_set_detail(&r, "a vexa image%s is %s%s", at.c_str(), sizes.c_str(), fits.c_str());
    return r;
}

}  // namespace

uint32_t png_bridge_grey(const uint16_t* rgba, bool wide)
{
    uint32_t r = rgba[0], g = rgba[1], b = rgba[2];
    const uint32_t a = wide ? rgba[3] : rgba[3] / 257u;
    if (wide) {
        r = (r * a + 32767) / 65535, g = (g * a + 32767) / 65535, b = (b * a + 32767) / 65535;
    } else {
        r /= 257, g /= 257, b /= 257;
    }
    // A colour's grey by the luma weights of sRGB; a grey stays exact.
    const uint32_t c = (r == g && g == b) ? r : (2126 * r + 7152 * g + 722 * b + 5000) / 10000;
    if (wide)
        return c + (65535 - a);
    return (c * a + 255 * (255 - a) + 127) / 255;
}

bool png_bridge_read_rows(const png_bridge_read_fn& read, const char* name, const png_bridge_rows& rows, read_result* r)
{
    read_result got;
    const bool ok = png_rows_read(read, name, rows, &got);
    if (r != nullptr)
        *r = got;
    return ok;
}

bool png_bridge_decode(const uint8_t* data, std::size_t n, const char* name, const png_bridge_options& opt,
                       vexa_image* img, read_result* r)
{
    read_result why;
    const auto fail = [&]() {
        if (r != nullptr)
            *r = why;
        return false;
    };
    if (n >= PNG_BRIDGE_MAX_BYTES) {
        why = read_failed(read_status::too_many_bytes, name);
        read_set_detail(&why, "the PNG of a vexa image");
        return fail();
    }
    if (!png_rows_whole(data, n, name, &why))
        return fail();
    std::size_t taken = 0;
    const png_rows_read_fn from_memory = [&](uint8_t* buf, int32_t want) {
        const std::size_t k = std::min(static_cast<std::size_t>(want), n - taken);
        std::memcpy(buf, data + taken, k);
        taken += k;
        return static_cast<int32_t>(k);
    };

    // The greys of the picture, alpha laid over white, row by row.  The
    // bit depth is IHDR's, the first chunk's, which the reader has checked
    // by the time it states the size.
    uint32_t width = 0;
    const vexa_size_row* size = nullptr;
    const bool wide = n > 24 && data[24] == 16;
    std::vector<uint32_t> grey;
    png_rows_sink greys;
    greys.on_size = [&](uint32_t w, uint32_t h) {
        size = size_at_scale(w, h, opt.scale);
        if (size == nullptr) {
            why = wrong_size(name, w, h, opt.scale);
            return false;
        }
        width = w;
        grey.resize(static_cast<std::size_t>(w) * h);
        return true;
    };
    greys.on_row = [&](uint32_t y, const uint16_t* rgba) {
        for (uint32_t x = 0; x < width; ++x)
            grey[static_cast<std::size_t>(y) * width + x] = png_bridge_grey(rgba + 4 * static_cast<std::size_t>(x), wide);
    };
    read_result got;
    if (!png_rows_read(from_memory, name, greys, &got)) {
        if (why.status == read_status::ok)  // not the size, which on_size has said
            why = got;
        return fail();
    }

    const uint32_t white = wide ? 65535 : 255;
    const uint32_t unit = white / 255;  // 1, or 257 at 16 bits
    const std::size_t pixels = grey.size();
    if (!opt.quantise) {
        for (std::size_t i = 0; i < pixels; ++i) {
            const uint32_t v = grey[i];
            if (v % (85 * unit) != 0) {
                why = read_failed(read_status::not_a_level, name);
                why.x = static_cast<uint32_t>(i % width);
                why.y = static_cast<uint32_t>(i / width);
                why.value = v;
                why.white = white;
                return fail();
            }
        }
    }

    vexa_image out = *img;
    out.size = size->size;
    out.height = size->height;
    out.width = size->width;
    const int s = opt.scale;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            uint64_t sum = 0;
            bool even = true;
            const uint32_t first = grey[static_cast<std::size_t>(y) * s * width + static_cast<std::size_t>(x) * s];
            for (int dy = 0; dy < s; ++dy) {
                for (int dx = 0; dx < s; ++dx) {
                    const uint32_t v = grey[(static_cast<std::size_t>(y) * s + dy) * width + static_cast<std::size_t>(x) * s + dx];
                    sum += v;
                    even = even && v == first;
                }
            }
            if (!opt.quantise && !even) {
                why = read_failed(read_status::not_one_level, name);
                why.value = static_cast<uint32_t>(s);
                why.x = static_cast<uint32_t>(x * s);
                why.y = static_cast<uint32_t>(y * s);
                return fail();
            }
            int level = vexa_nearest_level(sum, static_cast<uint64_t>(s) * s, white);
            if (opt.reverse)
                level = 3 - level;
            vexa_set_pixel(&out, x, y, level);
        }
    }
    *img = out;
    if (r != nullptr)
        *r = read_result{};
    return true;
}
