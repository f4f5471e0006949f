// PNG to vexa image.  The file's chunks are walked first, so that a file cut
// short and a bad checksum are told apart from other damage; libpng's
// simplified reader then decodes it: pictures of 8 bits or fewer a sample to
// 8-bit sRGB with alpha, 16-bit ones to 16-bit linear with alpha
// (premultiplied), so that in both the file's own grey values come out as
// they are.
#include <cstring>
#include <string>

#include <png.h>
#include <zlib.h>

#include "dos_out.h"
#include "png_bridge.h"
#include "vexa_levels.h"

namespace {

uint32_t be32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

bool is_letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The signature, then every chunk up to IEND whole and with its checksum.
bool chunks_whole(const uint8_t* data, std::size_t n, const char* name)
{
    if (n < 8 || png_sig_cmp(data, 0, 8) != 0) {
        plat_printf(PLAT_STDERR, "%s is not a PNG\n", name);
        return false;
    }
    for (std::size_t at = 8;;) {
        if (n - at < 12) {
            plat_printf(PLAT_STDERR, "%s is a truncated PNG\n", name);
            return false;
        }
        const uint32_t length = be32(data + at);
        const uint8_t* type = data + at + 4;
        if (length > 0x7FFFFFFFu || !is_letter(type[0]) || !is_letter(type[1]) || !is_letter(type[2]) ||
            !is_letter(type[3])) {
            plat_printf(PLAT_STDERR, "%s is a damaged PNG: a chunk without a name\n", name);
            return false;
        }
        if (n - at - 12 < length) {
            plat_printf(PLAT_STDERR, "%s is a truncated PNG\n", name);
            return false;
        }
        const auto crc = static_cast<uint32_t>(crc32(0, type, static_cast<uInt>(length + 4)));
        if (crc != be32(type + 4 + length)) {
            plat_printf(PLAT_STDERR, "%s has a bad checksum in its %.4s chunk\n", name,
                        reinterpret_cast<const char*>(type));
            return false;
        }
        at += 12 + static_cast<std::size_t>(length);
        if (std::memcmp(type, "IEND", 4) == 0)
            return true;
    }
}

// The row of the size table that a picture of width x height fits at the
// scale, or -1.
int size_row(png_uint_32 width, png_uint_32 height, int scale)
{
    for (int i = 0; i < VEXA_SIZE_ROWS; ++i) {
        const vexa_size_row& row = vexa_size_table[i];
        if (width == static_cast<png_uint_32>(row.width * scale) && height == static_cast<png_uint_32>(row.height * scale))
            return i;
    }
    return -1;
}

void report_size(const char* name, png_uint_32 width, png_uint_32 height, int scale)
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

// The greys of the picture, alpha laid over white, row by row; white is 255,
// or 65535 for a 16-bit picture.
std::vector<uint32_t> greys(const std::vector<uint8_t>& rgba8, const std::vector<uint16_t>& rgba16, bool wide,
                            std::size_t pixels)
{
    std::vector<uint32_t> out(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        uint32_t r, g, b, a;
        if (wide) {
            r = rgba16[4 * i], g = rgba16[4 * i + 1], b = rgba16[4 * i + 2], a = rgba16[4 * i + 3];
        } else {
            r = rgba8[4 * i], g = rgba8[4 * i + 1], b = rgba8[4 * i + 2], a = rgba8[4 * i + 3];
        }
        // A colour's grey by the luma weights of sRGB; a grey stays exact.
        const uint32_t c = (r == g && g == b) ? r : (2126 * r + 7152 * g + 722 * b + 5000) / 10000;
        if (wide)
            out[i] = c + (65535 - a);  // premultiplied: c already holds a
        else
            out[i] = (c * a + 255 * (255 - a) + 127) / 255;
    }
    return out;
}

}  // namespace

int16_t png_bridge_decode(const uint8_t* data, std::size_t n, const char* name, const png_bridge_options& opt,
                          vexa_image* img)
{
    if (!chunks_whole(data, n, name))
        return 0;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, n)) {
        plat_printf(PLAT_STDERR, "%s is a damaged PNG: %s\n", name, image.message);
        png_image_free(&image);
        return 0;
    }
    const png_uint_32 width = image.width;
    const png_uint_32 height = image.height;
    const int row = size_row(width, height, opt.scale);
    if (row < 0) {
        png_image_free(&image);
        report_size(name, width, height, opt.scale);
        return 0;
    }

    const bool wide = (image.format & PNG_FORMAT_FLAG_LINEAR) != 0;
    image.format = wide ? PNG_FORMAT_LINEAR_RGB_ALPHA : PNG_FORMAT_RGBA;
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    std::vector<uint8_t> rgba8(wide ? 0 : 4 * pixels);
    std::vector<uint16_t> rgba16(wide ? 4 * pixels : 0);
    void* buffer = wide ? static_cast<void*>(rgba16.data()) : static_cast<void*>(rgba8.data());
    if (!png_image_finish_read(&image, nullptr, buffer, 0, nullptr)) {
        plat_printf(PLAT_STDERR, "%s is a damaged PNG: %s\n", name, image.message);
        png_image_free(&image);
        return 0;
    }
    png_image_free(&image);

    const uint32_t white = wide ? 65535 : 255;
    const uint32_t unit = white / 255;  // 1, or 257 at 16 bits
    const std::vector<uint32_t> grey = greys(rgba8, rgba16, wide, pixels);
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
