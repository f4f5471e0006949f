// img2vexa on photos that say in EXIF how to turn them: a JPEG with an
// APP1 segment and a PNG with an eXIf chunk, each of the eight
// orientations, must make what the same picture turned beforehand makes as
// it is stored (-orient:none); -orient:none, an eXIf after the image data
// and a damaged block take the rows as stored.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "exif_orientation.h"
#include "png_maker.h"
#include "support/run.h"
#include "support/tempdir.h"
#ifdef VEXA_TEST_JPEG
#include "jpeg_maker.h"
#endif

namespace {

run_result img2vexa(std::vector<std::string> args)
{
    args.insert(args.begin(), "img2vexa");
    return run_program(program_path("img2vexa"), args);
}

// A TIFF block (big-endian) whose IFD0 holds the one Orientation entry.
std::string orientation_block(uint16_t o)
{
    std::string b("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 18);
    b.push_back(char(o >> 8));
    b.push_back(char(o & 0xFF));
    b.append(6, '\0');  // the value's other half, and no next directory
    return b;
}

// An RGB picture, rows after rows, 0xRRGGBB a pixel.
struct picture {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
};

// The picture as orientation o shows it (2 mirrored left to right, 3 half
// round, 4 mirrored top to bottom, 5 mirrored along the main diagonal, 6 a
// quarter clockwise, 7 along the other diagonal, 8 a quarter anticlockwise).
picture shown(const picture& p, int o)
{
    picture out;
    out.w = o >= 5 ? p.h : p.w;
    out.h = o >= 5 ? p.w : p.h;
    for (int y = 0; y < out.h; ++y) {
        for (int x = 0; x < out.w; ++x) {
            int sx = x, sy = y;
            switch (o) {
            case 2: sx = p.w - 1 - x; break;
            case 3: sx = p.w - 1 - x, sy = p.h - 1 - y; break;
            case 4: sy = p.h - 1 - y; break;
            case 5: sx = y, sy = x; break;
            case 6: sx = y, sy = p.h - 1 - x; break;
            case 7: sx = p.w - 1 - y, sy = p.h - 1 - x; break;
            case 8: sx = p.w - 1 - y, sy = x; break;
            default: break;
            }
            out.px.push_back(p.px[static_cast<std::size_t>(sy * p.w + sx)]);
        }
    }
    return out;
}

// A photo-like picture: smooth colours and a few hard edges.
picture test_picture(int w, int h)
{
    picture p{w, h, {}};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t r = uint32_t(x * 255 / w), g = uint32_t(y * 255 / h), b = (x / 7 + y / 5) % 3 * 100;
            p.px.push_back(r << 16 | g << 8 | b);
        }
    }
    return p;
}

png_recipe recipe_of(const picture& p, bool grey, bool interlaced)
{
    png_recipe r;
    r.width = p.w;
    r.height = p.h;
    r.color_type = grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB;
    r.interlaced = interlaced;
    r.samples = [&p, grey](int x, int y) {
        const uint32_t c = p.px[static_cast<std::size_t>(y * p.w + x)];
        if (grey)
            return std::vector<uint32_t>{(c >> 16 & 0xFF) / 2 + (c >> 8 & 0xFF) / 2};
        return std::vector<uint32_t>{c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF};
    };
    return r;
}

// The PNG with a chunk put in before its IEND (the last 12 bytes).
std::string before_iend(const std::string& png, const std::string& chunk)
{
    return png.substr(0, png.size() - 12) + chunk + png.substr(png.size() - 12);
}

class img2vexa_orient : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!exif_orientation_read_here())
            GTEST_SKIP() << "this build reads no EXIF";
    }

    // img2vexa's vexa image of the file holding bytes, with opts.
    std::string converted(const std::string& bytes, std::vector<std::string> opts = {})
    {
        write_file(dir.file("in"), bytes);
        opts.push_back(dir.file("in"));
        opts.push_back(dir.file("out.vxa"));
        const run_result res = img2vexa(opts);
        EXPECT_EQ(res.status, 0) << res.err;
        EXPECT_EQ(res.err, "");
        return read_file(dir.file("out.vxa"));
    }

    temp_dir dir;
};

// A PNG's eXIf before its image data turns it, in each of its ways through
// the reader: RGB rows, grey rows as stored, an interlaced picture's passes;
// onto a square and onto the wide size, cut by -fill.
TEST_F(img2vexa_orient, PngWithExifIsTheTurnedPicture)
{
    const picture p = test_picture(90, 61);
    struct way {
        const char* what;
        bool grey, interlaced;
        std::vector<std::string> opts;
    };
    const way ways[] = {
        {"RGB", false, false, {}},
        {"grey as stored, -fill onto 64x24", true, false, {"-size:64x24", "-fill"}},
        {"interlaced grey", true, true, {"-size:32x32"}},
        {"interlaced RGB, mapped", false, true, {"-map:ffffff,ff0000,00ff00,000000"}},
    };
    for (const way& w : ways) {
        for (int o = 1; o <= 8; ++o) {
            png_recipe stored = recipe_of(p, w.grey, w.interlaced);
            stored.chunks = {png_chunk("eXIf", orientation_block(uint16_t(o)))};
            const picture turned = shown(p, o);
            std::vector<std::string> none = w.opts;
            none.push_back("-orient:none");
            EXPECT_EQ(converted(make_png(stored), w.opts),
                      converted(make_png(recipe_of(turned, w.grey, w.interlaced)), none))
                << w.what << ", orientation " << o;
        }
    }
}

// What takes the rows as stored: -orient:none, an eXIf after the image data,
// an eXIf that is damaged, names no orientation or is past 1 MiB (one of
// 1 MiB is read; of two, the first).  (Orientation 6 before the image data
// does turn it, so the comparison shows.)
TEST_F(img2vexa_orient, PngRowsAsStoredOtherwise)
{
    const picture p = test_picture(50, 30);
    const std::string plain = make_png(recipe_of(p, false, false));
    const std::string as_stored = converted(plain);
    png_recipe turned = recipe_of(p, false, false);
    turned.chunks = {png_chunk("eXIf", orientation_block(6))};
    const std::string six = make_png(turned);
    ASSERT_NE(converted(six), as_stored);

    EXPECT_EQ(converted(six, {"-orient:none"}), as_stored) << "-orient:none";
    EXPECT_EQ(converted(six, {"-orient:auto", "-orient:none"}), as_stored) << "the last -orient counts";
    EXPECT_EQ(converted(before_iend(plain, png_chunk("eXIf", orientation_block(6)))), as_stored)
        << "eXIf after the image data";
    const std::string cut = orientation_block(6).substr(0, 12);
    turned.chunks = {png_chunk("eXIf", cut)};
    EXPECT_EQ(converted(make_png(turned)), as_stored) << "a block cut short";
    turned.chunks = {png_chunk("eXIf", orientation_block(9))};
    EXPECT_EQ(converted(make_png(turned)), as_stored) << "orientation 9";
    std::string padded = orientation_block(6);
    padded.resize((1u << 20) + 1, '\0');
    turned.chunks = {png_chunk("eXIf", padded)};
    EXPECT_EQ(converted(make_png(turned)), as_stored) << "a block of more than 1 MiB";
    padded.resize(1u << 20);
    turned.chunks = {png_chunk("eXIf", padded)};
    EXPECT_EQ(converted(make_png(turned)), converted(six)) << "a block of 1 MiB";
    turned.chunks = {png_chunk("eXIf", orientation_block(3)), png_chunk("eXIf", orientation_block(6))};
    EXPECT_EQ(converted(make_png(turned)), converted(make_png(recipe_of(shown(p, 3), false, false)), {"-orient:none"}))
        << "two eXIf chunks: the first";
}

#ifdef VEXA_TEST_JPEG

// A JPEG's APP1 EXIF turns it: the same as its decoded rows turned and
// written as a PNG; -orient:none gives its rows as stored, as a JPEG
// without EXIF does.  An APP1 of XMP before it is passed over.
TEST_F(img2vexa_orient, JpegWithExifIsTheTurnedPicture)
{
    const picture p = test_picture(96, 56);
    jpeg_recipe r;
    r.width = p.w;
    r.height = p.h;
    r.samples = [&p](int x, int y) {
        const uint32_t c = p.px[static_cast<std::size_t>(y * p.w + x)];
        return std::vector<uint8_t>{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
    };
    const std::string plain_jpeg = make_jpeg(r);
    int w = 0, h = 0;
    const std::vector<uint8_t> rgb = jpeg_rgb(plain_jpeg, 1, &w, &h);
    ASSERT_EQ(w, p.w);
    ASSERT_EQ(h, p.h);
    picture decoded{w, h, {}};
    for (std::size_t i = 0; i < rgb.size(); i += 3)
        decoded.px.push_back(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
    const std::string as_stored = converted(plain_jpeg);
    EXPECT_EQ(converted(make_png(recipe_of(decoded, false, false)), {"-orient:none"}), as_stored);

    for (int o = 1; o <= 8; ++o) {
        r.app1 = {std::string("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 41),
                  std::string("Exif\0\0", 6) + orientation_block(uint16_t(o))};
        const std::string jpeg = make_jpeg(r);
        EXPECT_EQ(converted(jpeg), converted(make_png(recipe_of(shown(decoded, o), false, false)), {"-orient:none"}))
            << "orientation " << o;
        EXPECT_EQ(converted(jpeg, {"-orient:none"}), as_stored) << "-orient:none, orientation " << o;
    }
    // Only the first EXIF counts.
    r.app1 = {std::string("Exif\0\0", 6) + orientation_block(3), std::string("Exif\0\0", 6) + orientation_block(6)};
    EXPECT_EQ(converted(make_jpeg(r)), converted(make_png(recipe_of(shown(decoded, 3), false, false))));
}

#endif  // VEXA_TEST_JPEG

}  // namespace
