// The pictures and the floor runners of bench/png_floor.sh: what a PNG
// decode cannot do without, run as programs of their own so that they are
// timed and weighed exactly as img2vexa is.
//
//   png_floor make W H PLAIN ADAM7  the photo-like picture of img_bench.cpp
//                                   (smooth colour, hard edges, grain) as two
//                                   8-bit RGB PNGs, one plain and one
//                                   interlaced (Adam7), deflated as libpng
//                                   does by default: zlib level 6, every
//                                   filter tried on each row; prints
//                                   "sum S stored P A", S the byte sum of the
//                                   pixels, P and A the bytes of image data
//                                   (filter bytes included) of each file
//   png_floor decode FILE           libpng's sequential reader, row by row
//                                   into one row buffer, no transformation
//                                   (an interlaced file's rows come out pass
//                                   by pass, each as its pass stores it);
//                                   prints "rows R sum S", S the byte sum of
//                                   every pixel, so that nothing read can be
//                                   left out and the same picture sums the
//                                   same, interlaced or not
//   png_floor inflate FILE          the IDAT chunks' contents put end to end,
//                                   then inflated by zlib into one buffer
//                                   used again and again, the output thrown
//                                   away; prints "stored N", the bytes
//                                   inflated
//
// Errors go to standard error with status 1.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

namespace {

uint32_t hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

uint8_t byte_of(double c) { return static_cast<uint8_t>(std::lround(std::fmin(1, std::fmax(0, c)) * 255)); }

// The photo of img_bench.cpp, pixel for pixel: the same expressions, those
// of one column or one row worked out once for it.
std::vector<uint8_t> photo(uint32_t w, uint32_t h)
{
    std::vector<uint8_t> rgb(std::size_t(w) * h * 3);
    std::vector<double> col_g(w), col_hill(w);
    for (uint32_t x = 0; x < w; ++x) {
        const double u = double(x) / w;
        col_g[x] = std::sin(2.3 * u - 0.7);
        col_hill[x] = 0.6 + 0.08 * std::sin(9 * u) + 0.05 * std::sin(23 * u + 1);
    }
    for (uint32_t y = 0; y < h; ++y) {
        const double v = double(y) / h;
        const double row_r = std::cos(2.2 * v), row_g = std::cos(3.7 * v + 0.4);
        uint8_t* out = &rgb[std::size_t(y) * w * 3];
        for (uint32_t x = 0; x < w; ++x, out += 3) {
            const double u = double(x) / w;
            double r = 0.55 + 0.35 * std::sin(3.1 * u + 1.3 * v) * row_r;
            double g = 0.50 + 0.30 * col_g[x] * row_g;
            double b = 0.45 + 0.40 * std::cos(1.7 * u + 2.9 * v);
            if (v > col_hill[x]) {
                r *= 0.45, g *= 0.75, b *= 0.35;
            }
            const double du = u - 0.7, dv = v - 0.25;
            if (du * du + dv * dv < 0.006)
                r = g = 0.97, b = 0.8;
            if (u > 0.15 && u < 0.32 && v > 0.45 && v < 0.8)
                r = 0.2 + 0.5 * v, g = 0.12, b = 0.1;
            if (std::fabs(u - 0.5 - 0.1 * v) < 0.004)
                r = g = b = 0.05;
            const double grain = (hash(y * 65599u + x) % 1000) / 1000.0 - 0.5;
            r += 0.08 * grain, g += 0.08 * grain, b += 0.08 * grain;
            out[0] = byte_of(r), out[1] = byte_of(g), out[2] = byte_of(b);
        }
    }
    return rgb;
}

// The bytes of image data of a W x H 8-bit RGB picture: each row of each
// pass with its filter byte.
uint64_t stored_bytes(uint32_t w, uint32_t h, bool adam7)
{
    uint64_t total = 0;
    for (int pass = 0; pass < (adam7 ? 7 : 1); ++pass) {
        const uint64_t cols = adam7 ? PNG_PASS_COLS(w, pass) : w, rows = adam7 ? PNG_PASS_ROWS(h, pass) : h;
        if (cols != 0)
            total += rows * (1 + 3 * cols);
    }
    return total;
}

bool write_png(const char* file, uint32_t w, uint32_t h, bool adam7, std::vector<png_bytep>& rows)
{
    FILE* f = std::fopen(file, "wb");
    if (f == nullptr) {
        std::perror(file);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::fprintf(stderr, "%s: not written\n", file);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, adam7 ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_write_info(png, info);
    if (adam7)
        png_set_interlace_handling(png);  // each pass's pixels taken from the whole rows
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(f) != 0) {
        std::perror(file);
        return false;
    }
    return true;
}

int make(uint32_t w, uint32_t h, const char* plain, const char* adam7)
{
    std::vector<uint8_t> rgb = photo(w, h);
    uint64_t sum = 0;
    for (uint8_t c : rgb)
        sum += c;
    std::vector<png_bytep> rows(h);
    for (uint32_t y = 0; y < h; ++y)
        rows[y] = &rgb[std::size_t(y) * w * 3];
    if (!write_png(plain, w, h, false, rows) || !write_png(adam7, w, h, true, rows))
        return 1;
    std::printf("sum %llu stored %llu %llu\n", static_cast<unsigned long long>(sum),
                static_cast<unsigned long long>(stored_bytes(w, h, false)),
                static_cast<unsigned long long>(stored_bytes(w, h, true)));
    return 0;
}

int decode(const char* file)
{
    FILE* f = std::fopen(file, "rb");
    if (f == nullptr) {
        std::perror(file);
        return 1;
    }
    std::vector<uint8_t> row;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        std::fprintf(stderr, "%s: not decoded\n", file);
        return 1;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    const uint32_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    const bool adam7 = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
    const uint32_t bits = png_get_bit_depth(png, info) * png_get_channels(png, info);
    row.resize(png_get_rowbytes(png, info));
    uint64_t sum = 0, rows_read = 0;
    // Without libpng's interlace handling, a pass's rows are read as rows
    // of their own, as wide as the pass; a pass with no pixels has no rows.
    for (int pass = 0; pass < (adam7 ? 7 : 1); ++pass) {
        const uint32_t cols = adam7 ? PNG_PASS_COLS(w, pass) : w, rows = adam7 ? PNG_PASS_ROWS(h, pass) : h;
        if (cols == 0)
            continue;
        const std::size_t bytes = (std::size_t(cols) * bits + 7) / 8;
        for (uint32_t y = 0; y < rows; ++y) {
            png_read_row(png, row.data(), nullptr);
            // A row's sum in 32 bits (at most 8 x 65535 bytes of 255), which
            // the compiler adds up 16 bytes at a time.
            uint32_t row_sum = 0;
            for (std::size_t i = 0; i < bytes; ++i)
                row_sum += row[i];
            sum += row_sum;
            ++rows_read;
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    std::printf("rows %llu sum %llu\n", static_cast<unsigned long long>(rows_read),
                static_cast<unsigned long long>(sum));
    return 0;
}

uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

int fail(const char* file, const char* what)
{
    std::fprintf(stderr, "%s: %s\n", file, what);
    return 1;
}

// The output buffer of the inflate: large beside zlib's 32 KiB window, so
// that the window copied in after each call is a small part of the output.
constexpr std::size_t INFLATE_BUFFER = 1 << 20;

int inflate_alone(const char* file)
{
    FILE* f = std::fopen(file, "rb");
    if (f == nullptr) {
        std::perror(file);
        return 1;
    }
    // The file's size bounds the image data: room for all of it at once,
    // so that putting the chunks end to end copies each byte once.
    std::vector<uint8_t> data;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size > 0)
            data.reserve(static_cast<std::size_t>(size));
        std::rewind(f);
    }
    uint8_t head[8];
    static const uint8_t signature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
    if (std::fread(head, 1, 8, f) != 8 || std::memcmp(head, signature, 8) != 0) {
        std::fclose(f);
        return fail(file, "not a PNG");
    }
    for (;;) {
        if (std::fread(head, 1, 8, f) != 8) {
            std::fclose(f);
            return fail(file, "cut short before IEND");
        }
        const uint32_t length = be32(head);
        if (std::memcmp(head + 4, "IEND", 4) == 0)
            break;
        if (std::memcmp(head + 4, "IDAT", 4) == 0) {
            const std::size_t at = data.size();
            data.resize(at + length);
            if (std::fread(data.data() + at, 1, length, f) != length || std::fseek(f, 4, SEEK_CUR) != 0) {
                std::fclose(f);
                return fail(file, "cut short in IDAT");
            }
        } else if (std::fseek(f, long(length) + 4, SEEK_CUR) != 0) {
            std::fclose(f);
            return fail(file, "cut short");
        }
    }
    std::fclose(f);

    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return fail(file, "inflateInit refused");
    std::vector<uint8_t> out(INFLATE_BUFFER);
    z.next_in = data.data();
    uint64_t inflated = 0;
    std::size_t left = data.size();
    int status;
    do {
        // avail_in is 32 bits wide: the data goes in in pieces of 1 GiB.
        if (z.avail_in == 0 && left != 0) {
            z.avail_in = static_cast<uInt>(left < (1u << 30) ? left : (1u << 30));
            left -= z.avail_in;
        }
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        status = inflate(&z, Z_NO_FLUSH);  // Z_BUF_ERROR: the data ran out before the stream's end
        inflated += out.size() - z.avail_out;
    } while (status == Z_OK);
    inflateEnd(&z);
    if (status != Z_STREAM_END)
        return fail(file, "image data damaged or cut short");
    std::printf("stored %llu\n", static_cast<unsigned long long>(inflated));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::strcmp(argv[1], "make") == 0) {
        const long w = std::atol(argv[2]), h = std::atol(argv[3]);
        if (w < 1 || h < 1 || w > 65535 || h > 65535)
            return fail(argv[1], "W and H from 1 to 65535");
        return make(uint32_t(w), uint32_t(h), argv[4], argv[5]);
    }
    if (argc == 3 && std::strcmp(argv[1], "decode") == 0)
        return decode(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "inflate") == 0)
        return inflate_alone(argv[2]);
    std::fprintf(stderr, "usage: png_floor make W H PLAIN ADAM7 | decode FILE | inflate FILE\n");
    return 1;
}
