// vexa image to PNG: the rows packed at 2 bits a pixel, the leftmost pixel
// in the top bits (PNG's order, the opposite of a vexa file's), and encoded
// in memory by libpng: grey samples, or indexes into a palette of the
// levels' greys.
#include <algorithm>
#include <csetjmp>
#include <string>

#include <png.h>
#include <zlib.h>

#include "png_bridge.h"
#include "vexa_levels.h"

namespace {

struct sink {
    std::vector<uint8_t>* out;
    std::string* why;
};

void append(png_structp png, png_bytep data, png_size_t n)
{
    auto* s = static_cast<sink*>(png_get_io_ptr(png));
    s->out->insert(s->out->end(), data, data + n);
}

void no_flush(png_structp) {}

void on_error(png_structp png, png_const_charp message)
{
    // The error pointer is set before anything can fail.
    *static_cast<sink*>(png_get_error_ptr(png))->why = message;
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// libpng reports errors by a long jump back here: nothing with a destructor
// lives in this frame.
bool encode_rows(const uint8_t* rows, png_uint_32 width, png_uint_32 height, std::size_t stride, int bit_depth,
                 bool indexed, sink* s)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, s, on_error, on_warning);
    if (png == nullptr) {
        *s->why = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        *s->why = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, s, append, no_flush);
    png_set_IHDR(png, info, width, height, bit_depth, indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) {
        png_color palette[4];
        for (int l = 0; l < 4; ++l)
            palette[l] = png_color{VEXA_GREY[l], VEXA_GREY[l], VEXA_GREY[l]};
        png_set_PLTE(png, info, palette, 4);
    }
    if (bit_depth == 8) {
        // Pictures of four flat greys: each row as the difference from the
        // one above (a row repeated for the scale becomes zeros), deflated
        // as runs, comes out smaller than libpng's default of trying every
        // filter on every row, at a quarter of the work.  2-bit rows keep
        // the default (no filter, full deflate), which is smaller there.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
        png_set_compression_strategy(png, Z_RLE);
    }
    png_write_info(png, info);
    for (png_uint_32 y = 0; y < height; ++y)
        png_write_row(png, rows + y * stride);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool png_bridge_encode(const vexa_image* img, const png_bridge_options& opt, std::vector<uint8_t>* png,
                       std::string* why)
{
    const int scale = opt.scale;
    const auto width = static_cast<png_uint_32>(img->width * scale);
    const auto height = static_cast<png_uint_32>(img->height * scale);
    const std::size_t stride = (width + 3) / 4;
    std::vector<uint8_t> rows(stride * height, 0);
    for (int y = 0; y < img->height; ++y) {
        uint8_t* row = &rows[static_cast<std::size_t>(y) * scale * stride];
        for (int x = 0; x < img->width; ++x) {
            int level = vexa_pixel(img, x, y);
            if (opt.reverse)
                level = 3 - level;
            // A 2-bit sample: 3 white .. 0 black, as the level's grey / 85;
            // indexed, the level itself.
            const auto sample = static_cast<uint8_t>(opt.indexed ? level : VEXA_GREY[level] / 85);
            for (int k = 0; k < scale; ++k) {
                const int px = x * scale + k;
                row[px >> 2] = static_cast<uint8_t>(row[px >> 2] | (sample << (6 - 2 * (px & 3))));
            }
        }
        for (int r = 1; r < scale; ++r)
            std::copy(row, row + stride, row + static_cast<std::size_t>(r) * stride);
    }
    png->clear();
    sink s{png, why};
    return encode_rows(rows.data(), width, height, stride, 2, opt.indexed, &s);
}

bool png_bridge_encode_grey(const uint8_t* rows, uint32_t width, uint32_t height, std::size_t stride, int bit_depth,
                            std::vector<uint8_t>* png, std::string* why)
{
    png->clear();
    sink s{png, why};
    return encode_rows(rows, width, height, stride, bit_depth, false, &s);
}

bool png_bridge_encode_indexed(const uint8_t* rows, uint32_t width, uint32_t height, std::size_t stride,
                               std::vector<uint8_t>* png, std::string* why)
{
    png->clear();
    sink s{png, why};
    return encode_rows(rows, width, height, stride, 2, true, &s);
}
