// BMP files written out here byte by byte, read through picture_input: one
// picture stored at every depth, compressed by RLE4 and RLE8, bottom-up and
// top-down, under each header; alpha from the masks that give it; the
// refusals; and img2vexa on a BMP against the same pixels as a PNG.
#include <array>
#include <functional>

#include "decoded_fixture.h"

namespace {

// Low byte first, as BMP stores its numbers: 0x1234 becomes 34 12. Bits above the low 16 are
// dropped, which put32 relies on when it passes its high half second.
void put16(std::string& s, uint32_t v)
{
    s += static_cast<char>(v & 255);
    s += static_cast<char>(v >> 8 & 255);
}
void put32(std::string& s, uint32_t v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// The defaults describe an uncompressed 3 x 2 picture. Nothing ties width and height to the length
// of data, so a test can claim a huge picture while storing a few bytes.
struct bmp_spec {
    uint32_t header = 40;  // 12 (OS/2), 40, 108 (V4) or 124 (V5)
    int32_t width = 3, height = 2;  // height < 0: top-down
    uint16_t bits = 24;
    uint32_t compression = 0;  // 0 RGB, 1 RLE8, 2 RLE4, 3 bit fields
    std::vector<uint32_t> palette;  // 0xRRGGBB
    // Written only under a V4 or V5 header, or, without the fourth, after a 40-byte header with
    // compression 3. In other cases make_bmp ignores them.
    std::array<uint32_t, 4> masks{};  // R, G, B, A: bit fields, in the header from V4 on
    std::string data;                 // the pixels as stored
};

// The header and palette are built before the file header, because the pixel offset and the file
// size there depend on their lengths.
std::string make_bmp(const bmp_spec& b)
{
    std::string info;
    put32(info, b.header);
    // This header is 4 + 4 * 2 = 12 bytes: its sizes are 16 bits wide and it has no compression
    // field, so b.compression is not stored.
    if (b.header == 12) {
        put16(info, static_cast<uint32_t>(b.width));
        put16(info, static_cast<uint32_t>(b.height));
        put16(info, 1);
        put16(info, b.bits);
    } else {
        put32(info, static_cast<uint32_t>(b.width));
        put32(info, static_cast<uint32_t>(b.height));
        put16(info, 1);
        put16(info, b.bits);
        put32(info, b.compression);
        put32(info, static_cast<uint32_t>(b.data.size()));
        put32(info, 2835);
        put32(info, 2835);
        // A count of 6 tells the reader that the palette is shorter than the 16 or 256 entries the
        // depth allows; 0 would stand for the full number.
        put32(info, static_cast<uint32_t>(b.palette.size()));
        put32(info, 0);
        if (b.header >= 108) {
            for (uint32_t m : b.masks)
                put32(info, m);
            put32(info, 0x73524742);  // "sRGB"
            // The endpoints and gammas, left zero. They bring the header to its stated size: 40 +
            // 16 of masks + 4 + 48 = 108, and the 16 bytes below make it 124.
            info.append(36 + 12, '\0');
            if (b.header >= 124)
                info.append(16, '\0');
        } else if (b.compression == 3) {
            // Here the masks follow the 40-byte header and are not counted in its size field. The
            // pixel offset still allows for these 12 bytes, since it is taken from info.size().
            for (int i = 0; i < 3; ++i)
                put32(info, b.masks[static_cast<std::size_t>(i)]);
        }
    }
    std::string palette;
    for (uint32_t c : b.palette) {
        palette += static_cast<char>(c & 255);
        palette += static_cast<char>(c >> 8 & 255);
        palette += static_cast<char>(c >> 16 & 255);
        // Palette entries are B, G, R, with a fourth zero byte except under the OS/2 header, whose
        // entries are three bytes long.
        if (b.header != 12)
            palette += '\0';
    }
    std::string file = "BM";
    // The file header is 14 bytes: "BM" and three 32-bit numbers. For the plain 24-bit picture the
    // offset is 14 + 40 + 0 = 54, and with 24 bytes of pixels the file size is 78.
    const uint32_t offset = static_cast<uint32_t>(14 + info.size() + palette.size());
    put32(file, static_cast<uint32_t>(offset + b.data.size()));
    put32(file, 0);
    put32(file, offset);
    return file + info + palette + b.data;
}

// Rows as stored: the picture's rows from the bottom (or from the top),
// each made by row(y) and padded to 4 bytes.
std::string rows_of(int height, bool top_down, const std::function<std::string(int y)>& row)
{
    std::string out;
    for (int i = 0; i < height; ++i) {
        std::string r = row(top_down ? i : height - 1 - i);
        // The outer % 4 keeps a row that is already a multiple of 4 from gaining four bytes: 9
        // bytes get 3 more, 12 get none.
        r.append((4 - r.size() % 4) % 4, '\0');
        out += r;
    }
    return out;
}

// The picture: red, green, blue over white, black, yellow; as palette
// indices 0 to 5.
const uint32_t COLOURS[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFFFF00};
// In the order of COLOURS. The mix of 0, 255 and values between differs from both the all-0 and
// the all-255 case, and the blue pixel must keep its colour though its alpha is 0.
const uint8_t ALPHAS[6] = {255, 128, 0, 64, 255, 10};

uint32_t colour_at(int x, int y) { return COLOURS[y * 3 + x]; }

// R, G, B, A bytes with the top row first, however the file stores its rows. Without alpha, all
// six pixels are opaque.
std::vector<uint8_t> expected(bool alpha)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < 6; ++i)
        out.insert(out.end(), {static_cast<uint8_t>(COLOURS[i] >> 16), static_cast<uint8_t>(COLOURS[i] >> 8),
                               static_cast<uint8_t>(COLOURS[i]), alpha ? ALPHAS[i] : uint8_t{255}});
    return out;
}

bmp_spec rgb24(bool top_down, uint32_t header = 40)
{
    bmp_spec b;
    b.header = header;
    // The sign of the height and the order of the rows have to change together; otherwise the
    // picture would come out upside down and no longer match expected().
    b.height = top_down ? -2 : 2;
    b.data = rows_of(2, top_down, [](int y) {
        std::string r;
        for (int x = 0; x < 3; ++x) {
            const uint32_t c = colour_at(x, y);
            r += {static_cast<char>(c & 255), static_cast<char>(c >> 8 & 255), static_cast<char>(c >> 16)};
        }
        return r;
    });
    return b;
}

bmp_spec indexed(uint16_t bits)
{
    bmp_spec b;
    b.bits = bits;
    b.palette.assign(std::begin(COLOURS), std::end(COLOURS));
    b.data = rows_of(2, false, [bits](int y) {
        std::string r;
        if (bits == 8) {
            for (int x = 0; x < 3; ++x)
                r += static_cast<char>(y * 3 + x);
        } else {
            // Two pixels a byte, the left one in the high four bits. Row 1 holds indices 3, 4, 5
            // and becomes 34 50; the last low half lies past the width of 3.
            r += static_cast<char>((y * 3) << 4 | (y * 3 + 1));
            r += static_cast<char>((y * 3 + 2) << 4);
        }
        return r;
    });
    return b;
}

// 16 bits a pixel, each of the picture's components all ones or all zeros
// in its field.
bmp_spec rgb16(bool fields)
{
    bmp_spec b;
    b.bits = 16;
    // With compression 0 no masks are stored and 16 bits mean 5-5-5. The 5-6-5 layout therefore
    // needs compression 3 and its three masks.
    if (fields) {
        b.compression = 3;
        b.masks = {0xF800, 0x07E0, 0x001F, 0};
    }
    b.data = rows_of(2, false, [fields](int y) {
        std::string r;
        for (int x = 0; x < 3; ++x) {
            const uint32_t c = colour_at(x, y);
            // Yellow, 0xFFFF00, becomes 0xFFE0 in 5-6-5 and 0x7FE0 in 5-5-5. Using only full or
            // empty fields means that widening to 8 bits gives exactly 255 or 0, with no rounding
            // to allow for.
            const uint32_t v = fields ? ((c >> 16 ? 0xF800u : 0) | (c >> 8 & 255 ? 0x07E0u : 0) | (c & 255 ? 0x1Fu : 0))
                                      : ((c >> 16 ? 0x7C00u : 0) | (c >> 8 & 255 ? 0x03E0u : 0) | (c & 255 ? 0x1Fu : 0));
            put16(r, v);
        }
        return r;
    });
    return b;
}

// 32 bits a pixel, B G R A in memory, the fourth byte by alpha(i).
bmp_spec rgb32(uint32_t header, uint32_t compression, const std::function<uint8_t(int)>& alpha)
{
    bmp_spec b;
    b.header = header;
    b.bits = 32;
    b.compression = compression;
    // These matter only with a V4 or V5 header. Under the 40-byte header with compression 0 they
    // are not written, and the reader has to judge the fourth byte by its values.
    b.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    b.data = rows_of(2, false, [&](int y) {
        std::string r;
        for (int x = 0; x < 3; ++x) {
            const uint32_t c = colour_at(x, y);
            r += {static_cast<char>(c & 255), static_cast<char>(c >> 8 & 255), static_cast<char>(c >> 16),
                  static_cast<char>(alpha(y * 3 + x))};
        }
        return r;
    });
    return b;
}

bmp_spec rle(uint16_t bits)
{
    // Only the palette, size and depth of the plain picture are kept; its pixels are replaced
    // below. Three is the shortest absolute run, as 00 followed by 00, 01 or 02 is an escape code.
    // The lengths 16 and 12 are given because the data holds zero bytes, which would otherwise end
    // the string early.
    bmp_spec b = indexed(bits);
    b.compression = bits == 8 ? 1 : 2;
    // The bottom row, then the top, each ended by 00 00, the last by 00 01:
    // runs of one 3, one 4 and one 5 (RLE4: of two, 3 and 4, then one 5),
    // then absolute 0 1 2, padded to a word.
    b.data = bits == 8 ? std::string("\x01\x03\x01\x04\x01\x05\x00\x00"
                                     "\x00\x03\x00\x01\x02\x00\x00\x01", 16)
                       : std::string("\x02\x34\x01\x50\x00\x00"
                                     "\x00\x03\x01\x20\x00\x01", 12);
    return b;
}

}  // namespace

// The same six pixels are expected from all the layouts; only the alpha differs. Under the 40-byte
// header a fourth byte that is 0 throughout counts as unused and the picture is opaque, but mixed
// values count as alpha.
TEST(bmp_reader, EveryDepthAndLayoutGivesThePicture)
{
    const struct {
        const char* what;
        bmp_spec bmp;
        bool alpha;
    } cases[] = {
        {"24 bits, bottom-up", rgb24(false), false},
        {"24 bits, top-down", rgb24(true), false},
        {"24 bits, OS/2 header", rgb24(false, 12), false},
        {"24 bits, V5 header", rgb24(false, 124), false},
        {"8 bits", indexed(8), false},
        {"4 bits", indexed(4), false},
        {"RLE8, runs and absolute", rle(8), false},
        {"RLE4, runs and absolute", rle(4), false},
        {"16 bits, 5-5-5", rgb16(false), false},
        {"16 bits, 5-6-5 fields", rgb16(true), false},
        {"32 bits, alpha all 0 (unused)", rgb32(40, 0, [](int) { return 0; }), false},
        {"32 bits, alpha all 255", rgb32(40, 0, [](int) { return 255; }), false},
        {"32 bits, fourth byte as alpha", rgb32(40, 0, [](int i) { return ALPHAS[i]; }), true},
        {"32 bits, V4 alpha mask", rgb32(108, 3, [](int i) { return ALPHAS[i]; }), true},
        {"32 bits, V5 alpha mask", rgb32(124, 3, [](int i) { return ALPHAS[i]; }), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const picture_got got = read_picture(make_bmp(c.bmp), "in.bmp");
        ASSERT_TRUE(got.ok) << got.err;
        EXPECT_TRUE(got.in_order);
        EXPECT_EQ(got.width, 3u);
        EXPECT_EQ(got.height, 2u);
        EXPECT_EQ(got.rgba, widened(expected(c.alpha)));
    }
}

TEST(bmp_reader, OneBitTakesItsTwoColours)
{
    bmp_spec b;
    b.bits = 1;
    b.width = 10;
    b.palette = {0x102030, 0xF0E0D0};
    // Row y: pixel x is colour (x + y) % 2, the bits from the top one.
    b.data = rows_of(2, false, [](int y) {
        uint32_t v = 0;
        // Pixel 0 goes to bit 15 and pixel 9 to bit 6, leaving the low six bits unused. Row 0 is
        // 0x5540 and row 1 is 0xAA80, stored high byte first, unlike the numbers put16 writes.
        for (int x = 0; x < 10; ++x)
            v |= static_cast<uint32_t>((x + y) % 2) << (15 - x);
        return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 255)};
    });
    std::vector<uint8_t> want;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 10; ++x)
            want.insert(want.end(), (x + y) % 2 ? std::initializer_list<uint8_t>{0xF0, 0xE0, 0xD0, 255}
                                                : std::initializer_list<uint8_t>{0x10, 0x20, 0x30, 255});
    const picture_got got = read_picture(make_bmp(b), "in.bmp");
    ASSERT_TRUE(got.ok) << got.err;
    EXPECT_EQ(got.rgba, widened(want));
}

TEST(bmp_reader, RefusesWhatItCannotReadWithOneLine)
{
    const std::string plain = make_bmp(rgb24(false));
    // 100000 x 100000 is 10000000000 pixels, past the limit of 268435456. The data is still that
    // of a 3 x 2 picture, so the size has to be refused before the missing pixels are noticed.
    bmp_spec huge = rle(8);
    huge.width = huge.height = 100000;
    // 81000000 pixels are within the pixel limit, but at 4 bytes each they take 324000000 bytes,
    // more than the 268435456 of 256 MiB.
    bmp_spec large = rgb32(40, 0, [](int) { return 255; });
    large.width = large.height = 9000;
    bmp_spec jpeg_inside = rgb24(false);
    jpeg_inside.compression = 4;
    const struct {
        const char* what;
        std::string bmp;
        uint32_t frame;
        std::string line;
    } cases[] = {
        {"cut in its pixels", plain.substr(0, plain.size() - 4), 1, "in.bmp is a truncated BMP"},
        {"cut in its header", plain.substr(0, 30), 1, "in.bmp is a truncated BMP"},
        {"past the pixels", make_bmp(huge), 1, "in.bmp is too large: 100000 x 100000 pixels (at most 268435456 pixels)"},
        {"past the memory", make_bmp(large), 1, "in.bmp needs more than 256 MiB to read"},
        {"a JPEG inside", make_bmp(jpeg_inside), 1, "in.bmp is a damaged BMP: its compression (4) is none that is read here"},
        {"frame 2", plain, 2, "in.bmp has 1 frame (no frame 2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const picture_got got = read_picture(c.bmp, "in.bmp", c.frame);
        EXPECT_FALSE(got.ok);
        EXPECT_EQ(got.err, c.line);
        // No pixels may be handed over with a refusal, even where the cut file still holds its
        // whole bottom row.
        EXPECT_TRUE(got.rgba.empty());
    }
}

TEST(bmp_reader, Img2vexaMakesOfABmpWhatItMakesOfTheSamePixelsAsAPng)
{
    bmp_spec b;
    b.width = 61;
    b.height = 40;
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 61; ++x)
            rgba.insert(rgba.end(), {static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 6), static_cast<uint8_t>(x * y), 255});
    // A row of 61 pixels is 183 bytes and gets one byte of padding. The colours are taken from
    // rgba, which must be filled first, so the BMP and the PNG start from identical pixels.
    b.data = rows_of(40, false, [&](int y) {
        std::string r;
        for (int x = 0; x < 61; ++x) {
            const uint8_t* p = &rgba[(static_cast<std::size_t>(y) * 61 + static_cast<std::size_t>(x)) * 4];
            r += {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
        }
        return r;
    });
    expect_img2vexa_as_png(make_bmp(b), 61, 40, rgba);
}
