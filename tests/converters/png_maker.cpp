/*
 * Builds small PNG files in memory for tests, along with deliberately odd pieces of them, and
 * reads a few facts back. A recipe's samples are packed into rows, which libpng turns into a whole
 * file or which are handed out raw with their filter bytes. Chunks are framed by hand, so their
 * contents need not make sense to a decoder. Raw rows can be compressed by zlib_stream and then
 * put in place of a finished file's image data by with_image_data.
 */
#include "png_maker.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <stdexcept>

#include <png.h>
#include <zlib.h>

namespace {

void append(png_structp png, png_bytep data, png_size_t n)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}
// The string needs no flushing, but a null callback would make libpng use its default, which
// treats the io pointer as a FILE*.
void no_flush(png_structp) {}

int channels(int color_type)
{
    switch (color_type) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    // Grey and palette pictures both store one sample per pixel.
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
        // Rounds up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes. The zero fill
        // matters because smaller samples are ORed in.
        row.assign((static_cast<std::size_t>(s.width) * n * s.bit_depth + 7) / 8, 0);
        std::size_t bit = 0;
        for (int x = 0; x < s.width; ++x) {
            std::vector<uint32_t> v = s.samples(x, y);
            for (int c = 0; c < n; ++c, bit += static_cast<std::size_t>(s.bit_depth)) {
                if (s.bit_depth == 16) {
                    row[bit / 8] = static_cast<uint8_t>(v[c] >> 8);
                    row[bit / 8 + 1] = static_cast<uint8_t>(v[c]);
                } else {
                    // The first sample takes the high bits: at depth 2, pixel 1 starts at bit 2
                    // and is shifted left by 8 - 2 - 2 = 4. A sample must fit its depth, or it
                    // spills into its neighbours.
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
    // These point into the buffers of rows, which must stay unchanged until the picture is
    // written.
    std::vector<png_bytep> pointers;
    for (auto& r : rows)
        pointers.push_back(r.data());
    std::vector<png_color> palette;
    for (uint32_t c : s.palette)
        palette.push_back(png_color{static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, where both structs are freed before the
    // exception leaves.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the test picture");
    }
    png_set_write_fn(png, &out, append, no_flush);
    png_set_check_for_invalid_index(png, 0);  // a test may write an index past the palette
    // Lifts libpng's default limit of a million pixels a side.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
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
    } else if (s.rgb_transparent.size() == 3) {
        grey_trans.red = static_cast<png_uint_16>(s.rgb_transparent[0]);
        grey_trans.green = static_cast<png_uint_16>(s.rgb_transparent[1]);
        grey_trans.blue = static_cast<png_uint_16>(s.rgb_transparent[2]);
        png_set_tRNS(png, info, nullptr, 0, &grey_trans);
    }
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    // The signature and IHDR take the first 33 bytes.
    for (auto c = s.chunks.rbegin(); c != s.chunks.rend(); ++c)
        out.insert(33, *c);
    return out;
}

namespace {

std::string be32(uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

}  // namespace

// The length counts the data alone, while the CRC covers type and data; an empty chunk is thus 12
// bytes.
std::string png_chunk(const std::string& type, const std::string& data)
{
    const std::string body = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return be32(static_cast<uint32_t>(data.size())) + body + be32(static_cast<uint32_t>(crc));
}

// The chunk holds gamma times 100000, rounded: 0.45455 is stored as 45455.
std::string gama_chunk(double gamma) { return png_chunk("gAMA", be32(static_cast<uint32_t>(gamma * 100000 + 0.5))); }
std::string srgb_chunk() { return png_chunk("sRGB", std::string(1, '\0')); }

std::string chrm_chunk()
{
    std::string data;
    // White point, red, green and blue as x, y pairs in units of 1/100000, so 31270 means 0.3127.
    for (uint32_t v : {31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u})
        data += be32(v);
    return png_chunk("cHRM", data);
}

std::string iccp_chunk()
{
    const std::string profile = zlib_stream(std::string(200, 'x'));
    // The count of 5 takes in the null that ends the profile name; the next zero byte is the
    // compression method.
    return png_chunk("iCCP", std::string("junk", 5) + std::string(1, '\0') + profile);
}

std::string png_raw_rows(const png_recipe& recipe)
{
    std::string raw;
    for (const std::vector<uint8_t>& row : pack_rows(recipe)) {
        // Each row starts with filter type 0, meaning unfiltered. Rows run top to bottom even if
        // the recipe asks for interlacing.
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(row.data()), row.size());
    }
    return raw;
}

// Copies the chunks, putting one new IDAT where the first stood and dropping the others. The data
// goes in as given, so the caller does any compressing.
std::string with_image_data(const std::string& png, const std::string& image_data)
{
    std::string out = png.substr(0, 8);
    bool placed = false;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        // The casts to uint8_t keep bytes above 127 from being sign-extended where char is signed.
        const uint32_t length = static_cast<uint32_t>(static_cast<uint8_t>(png[at])) << 24 |
                                static_cast<uint32_t>(static_cast<uint8_t>(png[at + 1])) << 16 |
                                static_cast<uint32_t>(static_cast<uint8_t>(png[at + 2])) << 8 |
                                static_cast<uint8_t>(png[at + 3]);
        const std::string type = png.substr(at + 4, 4);
        if (type != "IDAT")
            out += png.substr(at, 12 + length);
        else if (!placed)
            out += png_chunk("IDAT", image_data), placed = true;
        // Length, type and CRC add 12 bytes to the data: IHDR with 13 bytes at 8 leads to 33.
        at += 12 + length;
    }
    return out;
}

std::string zlib_stream(const std::string& head, std::size_t zeros, bool flushed)
{
    z_stream zs{};
    if (deflateInit(&zs, 9) != Z_OK)
        throw std::runtime_error("zlib could not start");
    std::string out;
    std::vector<uint8_t> buf(1 << 16);
    // The zeros are fed in 64 KiB pieces, so a huge count needs no buffer of that size.
    const std::vector<uint8_t> nothing(1 << 16, 0);
    auto put = [&](const void* p, std::size_t n, int flush) {
        zs.next_in = static_cast<Bytef*>(const_cast<void*>(p));
        zs.avail_in = static_cast<uInt>(n);
        do {
            zs.next_out = buf.data();
            zs.avail_out = static_cast<uInt>(buf.size());
            deflate(&zs, flush);
            out.append(reinterpret_cast<const char*>(buf.data()), buf.size() - zs.avail_out);
        } while (zs.avail_out == 0);
    };
    // A full flush ends the head on a byte boundary, so it can be decoded without any of what
    // follows.
    put(head.data(), head.size(), flushed ? Z_FULL_FLUSH : Z_NO_FLUSH);
    for (std::size_t left = zeros; left > 0;) {
        const std::size_t n = std::min(left, nothing.size());
        put(nothing.data(), n, Z_NO_FLUSH);
        left -= n;
    }
    put(nullptr, 0, Z_FINISH);
    deflateEnd(&zs);
    return out;
}

// Decodes to 8-bit grey, one byte per pixel without row padding. On failure the result is empty
// and width and height are left untouched.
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

// IHDR data starts at byte 16, after signature, length and type; width and height fill 8 bytes,
// putting the depth at 24 and the colour type at 25. Shorter input gives -1.
int png_bit_depth(const std::string& png) { return png.size() > 25 ? static_cast<uint8_t>(png[24]) : -1; }
int png_color_type(const std::string& png) { return png.size() > 25 ? static_cast<uint8_t>(png[25]) : -1; }
