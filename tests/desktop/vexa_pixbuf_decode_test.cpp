// The desktop loader's reading (desktop/pixbuf/vexa_pixbuf_decode.h): bytes
// handed over in pieces come out as the image library's file loader reads
// the same file, and the picture's rows hold the four greys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dos_out.h"
#include "support/random_bytes.h"
#include "support/tempdir.h"
#include "vexa.h"
#include "vexa_pixbuf_decode.h"

namespace {

// The bytes handed over in pieces of `piece` bytes (the last one shorter).
bool decode_in_pieces(const std::string& bytes, std::size_t piece, vexa_image* img, plat_result* r)
{
    vexa_pixbuf_start(img);
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::size_t n = std::min(piece, bytes.size() - at);
        vexa_pixbuf_gather(img, reinterpret_cast<const uint8_t*>(bytes.data()) + at, n);
    }
    return vexa_pixbuf_finish(img, r);
}

// Every length that matters, in pieces of every kind, against vexa_load_result
// on a file of the same bytes: the same verdict, size, dimensions, bytes kept
// and refusal.
TEST(PixbufDecode, ReadsAsTheFileLoaderDoes)
{
    temp_dir dir;
    const std::string path = dir.file("x.vxa");
    for (const std::size_t length : {0, 1, 255, 256, 257, 383, 384, 385, 575, 576, 577, 5000}) {
        const std::string bytes = random_bytes(length, static_cast<uint32_t>(length + 7));
        write_file(path, bytes);
        vexa_image* file_img = vexa_new();
        plat_result file_r;
        const bool file_ok = vexa_load_result(file_img, path.c_str(), &file_r) != 0;
        for (const std::size_t piece : {1, 3, 575, 576, 10000}) {
            vexa_image img;
            plat_result r;
            const bool ok = decode_in_pieces(bytes, piece, &img, &r);
            SCOPED_TRACE("length " + std::to_string(length) + ", pieces of " + std::to_string(piece));
            EXPECT_EQ(ok, file_ok);
            EXPECT_EQ(img.size, file_img->size);
            EXPECT_EQ(r.status, file_r.status);
            EXPECT_EQ(r.length, file_r.length);
            if (ok) {
                EXPECT_EQ(img.width, file_img->width);
                EXPECT_EQ(img.height, file_img->height);
                EXPECT_EQ(0, std::memcmp(img.pixels, file_img->pixels, static_cast<std::size_t>(img.size)));
            }
        }
        vexa_free(file_img);
    }
}

TEST(PixbufDecode, RefusalNamesTheLength)
{
    vexa_image img;
    plat_result r;
    ASSERT_FALSE(decode_in_pieces(std::string(575, '\x55'), 100, &img, &r));
    char line[200];
    plat_result_text(r, line, sizeof line);
    EXPECT_STREQ(line, "the file is 575 bytes, the length of no vexa image");
}

// A 64 x 24 image (wider than high, so that a row and a column mixed up
// shows) of level (x + 2y) mod 4, written into rows with room to spare:
// level 0 white to 3 black in the greys vexa2png writes, the spare bytes
// untouched; the reverse flag turns every level l into 3 - l.
TEST(PixbufDecode, RowsHoldTheGreysOfTheLevels)
{
    const uint8_t grey[4] = {255, 170, 85, 0};
    for (const bool reverse : {false, true}) {
        vexa_image img;
        vexa_pixbuf_start(&img);
        std::vector<uint8_t> bytes(384);
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 64; ++x) {
                const int at = y * 64 + x;
                bytes[static_cast<std::size_t>(at / 4)] |= static_cast<uint8_t>(((x + 2 * y) % 4) << (2 * (at % 4)));
            }
        }
        vexa_pixbuf_gather(&img, bytes.data(), bytes.size());
        ASSERT_TRUE(vexa_pixbuf_finish(&img, nullptr));
        ASSERT_EQ(img.width, 64);
        ASSERT_EQ(img.height, 24);
        img.reverse_f = reverse ? 1 : 0;
        const std::size_t stride = 64 * 3 + 5;
        std::vector<uint8_t> rgb(stride * 24, 0xA5);
        vexa_pixbuf_rgb_rows(&img, rgb.data(), stride);
        for (int y = 0; y < 24; ++y) {
            const uint8_t* row = rgb.data() + static_cast<std::size_t>(y) * stride;
            for (int x = 0; x < 64; ++x) {
                const int level = (x + 2 * y) % 4;
                const uint8_t want = grey[reverse ? 3 - level : level];
                ASSERT_EQ(row[3 * x], want) << x << "," << y;
                ASSERT_EQ(row[3 * x + 1], want) << x << "," << y;
                ASSERT_EQ(row[3 * x + 2], want) << x << "," << y;
            }
            for (std::size_t k = 64 * 3; k < stride; ++k)
                ASSERT_EQ(row[k], 0xA5) << "spare byte " << k << " of row " << y;
        }
    }
}

}  // namespace
