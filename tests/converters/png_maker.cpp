#include "png_maker.h"

#include <csetjmp>
#include <cstring>
#include <stdexcept>

#include <png.h>

namespace {

void append(png_structp png, png_bytep data, png_size_t n)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}
void no_flush(png_structp) {}

int channels(int color_type)
{
    switch (color_type) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

// Packs the samples of every row at the bit depth, big-endian as PNG has it.
std::vector<std::vector<uint8_t>> pack_rows(const png_recipe& s)
{
    const int n = channels(s.color_type);
    std::vector<std::vector<uint8_t>> rows(static_cast<std::size_t>(s.height));
    for (int y = 0; y < s.height; ++y) {
        std::vector<uint8_t>& row = rows[static_cast<std::size_t>(y)];
        row.assign((static_cast<std::size_t>(s.width) * n * s.bit_depth + 7) / 8, 0);
        std::size_t bit = 0;
        for (int x = 0; x < s.width; ++x) {
            std::vector<uint32_t> v = s.samples(x, y);
            for (int c = 0; c < n; ++c, bit += static_cast<std::size_t>(s.bit_depth)) {
                if (s.bit_depth == 16) {
                    row[bit / 8] = static_cast<uint8_t>(v[c] >> 8);
                    row[bit / 8 + 1] = static_cast<uint8_t>(v[c]);
                } else {
                    row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | (v[c] << (8 - s.bit_depth - bit % 8)));
                }
            }
        }
    }
    return rows;
}

}  // namespace

std::string make_png(const png_recipe& s)
{
    std::vector<std::vector<uint8_t>> rows = pack_rows(s);
    std::vector<png_bytep> pointers;
    for (auto& r : rows)
        pointers.push_back(r.data());
    std::vector<png_color> palette;
    for (uint32_t c : s.palette)
        palette.push_back(png_color{static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the test picture");
    }
    png_set_write_fn(png, &out, append, no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), s.bit_depth,
                 s.color_type, s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_color_16 grey_trans{};
    if (!s.palette_alpha.empty())
        png_set_tRNS(png, info, s.palette_alpha.data(), static_cast<int>(s.palette_alpha.size()), nullptr);
    else if (s.grey_transparent >= 0) {
        grey_trans.gray = static_cast<png_uint_16>(s.grey_transparent);
        png_set_tRNS(png, info, nullptr, 0, &grey_trans);
    }
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> png_greys(const std::string& png, int* width, int* height)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return {};
    image.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return pixels;
}

int png_bit_depth(const std::string& png) { return png.size() > 25 ? static_cast<uint8_t>(png[24]) : -1; }
int png_color_type(const std::string& png) { return png.size() > 25 ? static_cast<uint8_t>(png[25]) : -1; }
