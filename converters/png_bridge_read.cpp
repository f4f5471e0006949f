// PNG to vexa image: the rows of the PNG row reader (png_rows.h), each
// grey and block checked against the levels.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dos_out.h"
#include "png_bridge.h"
#include "png_rows.h"
#include "tool_report.h"
#include "vexa_levels.h"

namespace {

// The row of the size table that a picture of width x height fits at the
// scale, or -1.
int size_row(uint32_t width, uint32_t height, int scale)
{
    for (int i = 0; i < VEXA_SIZE_ROWS; ++i) {
        const vexa_size_row& row = vexa_size_table[i];
        if (width == static_cast<uint32_t>(row.width * scale) && height == static_cast<uint32_t>(row.height * scale))
            return i;
    }
    return -1;
}

void report_size(const char* name, uint32_t width, uint32_t height, int scale)
{
    std::string sizes;
    for (int i = 0; i < VEXA_SIZE_ROWS; ++i) {
        const vexa_size_row& row = vexa_size_table[i];
        sizes += i == 0 ? "" : i + 1 == VEXA_SIZE_ROWS ? " or " : ", ";
        sizes += std::to_string(row.width * scale) + " x " + std::to_string(row.height * scale);
    }
    std::string fits;
    for (int s = 1; s <= PNG_BRIDGE_MAX_SCALE; ++s) {
        if (size_row(width, height, s) >= 0)
            fits += (fits.empty() ? "; " : " or ") + std::string("-scale:") + std::to_string(s);
    }
    if (!fits.empty())
        fits += " would fit";
    const std::string at = scale == 1 ? "" : " at -scale:" + std::to_string(scale);
    plat_printf(PLAT_STDERR, "%s is %lu x %lu pixels; a vexa image%s is %s%s\n", name,
                static_cast<unsigned long>(width), static_cast<unsigned long>(height), at.c_str(), sizes.c_str(),
                fits.c_str());
}

// A pixel's grey with its alpha laid over white.  A picture of 8 bits or
// fewer a sample is taken at 8 bits, white 255; a 16-bit one at 16 bits,
// white 65535, its colour first multiplied by its alpha.
uint32_t grey_over_white(const uint16_t* rgba, bool wide)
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

}  // namespace

void png_bridge_report(const png_rows_result& r)
{
    const int32_t n = png_rows_result_text(r, nullptr, 0);
    std::string line(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    png_rows_result_text(r, line.data(), n + 1);
    tool_report_text(line);
}

int16_t png_bridge_decode(const uint8_t* data, std::size_t n, const char* name, const png_bridge_options& opt,
                          vexa_image* img)
{
    png_rows_result result;
    if (!png_rows_whole(data, n, name, &result)) {
        png_bridge_report(result);
        return 0;
    }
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
    int row = -1;
    const bool wide = n > 24 && data[24] == 16;
    std::vector<uint32_t> grey;
    png_rows_sink greys;
    greys.on_size = [&](uint32_t w, uint32_t h) {
        row = size_row(w, h, opt.scale);
        if (row < 0) {
            report_size(name, w, h, opt.scale);
            return false;
        }
        width = w;
        grey.resize(static_cast<std::size_t>(w) * h);
        return true;
    };
    greys.on_row = [&](uint32_t y, const uint16_t* rgba) {
        for (uint32_t x = 0; x < width; ++x)
            grey[static_cast<std::size_t>(y) * width + x] = grey_over_white(rgba + 4 * static_cast<std::size_t>(x), wide);
    };
    if (!png_rows_read(from_memory, name, greys, &result)) {
        png_bridge_report(result);
        return 0;
    }

    const uint32_t white = wide ? 65535 : 255;
    const uint32_t unit = white / 255;  // 1, or 257 at 16 bits
    const std::size_t pixels = grey.size();
    if (!opt.quantise) {
        for (std::size_t i = 0; i < pixels; ++i) {
            const uint32_t v = grey[i];
            if (v % (85 * unit) != 0) {
                plat_printf(PLAT_STDERR,
                            "%s: pixel %lu,%lu is grey %lu, not a level (0, %lu, %lu or %lu); -quantise takes the "
                            "nearest\n",
                            name, static_cast<unsigned long>(i % width), static_cast<unsigned long>(i / width),
                            static_cast<unsigned long>(v), static_cast<unsigned long>(85 * unit),
                            static_cast<unsigned long>(170 * unit), static_cast<unsigned long>(white));
                return 0;
            }
        }
    }

    vexa_image out = *img;
    out.size = vexa_size_table[row].size;
    out.height = vexa_size_table[row].height;
    out.width = vexa_size_table[row].width;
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
                plat_printf(PLAT_STDERR, "%s: the %d x %d block at pixel %d,%d is not one level; -quantise takes its mean\n",
                            name, s, s, x * s, y * s);
                return 0;
            }
            int level = vexa_nearest_level(sum, static_cast<uint64_t>(s) * s, white);
            if (opt.reverse)
                level = 3 - level;
            vexa_set_pixel(&out, x, y, level);
        }
    }
    *img = out;
    return 1;
}
