/*
 * Draws pictures with vexa_draw into a guarded memory window and checks the result pixel by pixel.
 * Small helpers read and write two-bit levels by their own arithmetic, so the expected window is
 * worked out independently of the drawing code. A typical test fills a record, sets a known or
 * random background, draws, and compares the whole window, which shows wrong pixels and stray
 * writes alike. After each test the fixture also checks that nothing was stored outside the
 * window.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "vexa.h"
#include "support/guarded_window.h"

namespace {

// The level of screen pixel (x, y), read straight from the window bytes.
int screen_level(const uint8_t* window, uint16_t x, int16_t y)
{
    // A row takes 256 bytes and a byte holds four pixels, so (100, 50) is at 50 * 256 + 25 =
    // 12825. Only the low eight bits of y count: -2 becomes row 254. Column 1024 gives 256 and so
    // runs into the next row, and the mask on the index wraps what passes the end.
    const uint32_t offset = ((static_cast<uint32_t>(static_cast<uint16_t>(y)) & 0xFF) << 8) + (x >> 2);
    return (window[offset & 0xFFFF] >> (2 * (x & 3))) & 3;
}

// Uses the same addressing as screen_level, and level must be 0 to 3.
void set_screen_level(uint8_t* window, uint16_t x, int16_t y, int level)
{
    const uint32_t offset = ((static_cast<uint32_t>(static_cast<uint16_t>(y)) & 0xFF) << 8) + (x >> 2);
    uint8_t& b = window[offset & 0xFFFF];
    const int shift = 2 * (x & 3);
    // The old two bits are cleared before the new ones go in, and the three neighbours stay. With
    // b = 0x55, x & 3 = 1 and level 3: 0x55 becomes 0x51, then 0x5D.
    b = static_cast<uint8_t>((b & ~(3 << shift)) | (level << shift));
}

// The level of pixel (row, col) of a packed picture `width` pixels wide.
int picture_level(const uint8_t* bytes, int width, int row, int col)
{
    // Rows are packed without padding, so width must be a multiple of 4. At width 48 a row is 12
    // bytes, and pixel (2, 5) is in byte 2 * 12 + 1 = 25, bits 2 and 3.
    const int index = row * (width / 4) + col / 4;
    return (bytes[index] >> (2 * (col % 4))) & 3;
}

// Owns one image from vexa_new until the destructor frees it; copying is barred because two owners
// would free it twice.
struct record {
    record() : img(vexa_new()) {}
    ~record() { vexa_free(img); }
    record(const record&) = delete;
    record& operator=(const record&) = delete;

    // Fills the record as a load of `size` bytes would.
    void fill(int32_t size, const std::vector<uint8_t>& bytes)
    {
        // The copy stops at the end of the pixel buffer however many bytes are given. Bytes past
        // the given ones keep their earlier values.
        for (size_t i = 0; i < bytes.size() && i < static_cast<size_t>(VEXA_MAX_BYTES); ++i)
            img->pixels[i] = bytes[i];
        // The size has to be stored before the lookup, which sets the width and height from it. A
        // size it does not know leaves the height at 0, as the 300-byte case below relies on.
        img->size = size;
        vexa_lookup_size(img);
    }
    void fill_random(int32_t size, uint32_t seed)
    {
        // The output of mt19937 is fixed by the standard, so a failing seed gives the same picture
        // again on any machine.
        std::mt19937 rng(seed);
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(rng());
        fill(size, bytes);
    }

    vexa_image* img;
};

class VexaDraw : public ::testing::Test {
protected:
    // Runs after every test of the fixture, so a write outside the window is caught even where the
    // test looked only at pixels inside it.
    void TearDown() override { EXPECT_TRUE(screen.guards_intact()) << "a store left the window"; }
    memory_window screen;
};

TEST_F(VexaDraw, EveryPixelLandsAtItsColumnAndRowAndNothingElseChanges)
{
    struct {
        int32_t size;
        int16_t x, y;
        bool reverse;
    } cases[] = {
        {576, 0, 0, false},
        {384, 100, 50, false},
        {384, 100, 50, true},
        {256, 1, 0, false},          // one pixel right, not one byte
        {256, 3, 7, true},
        {256, 638, 239, false},      // past the visible area, still in the window
        {576, 1000, 5, false},       // columns of 1024 and more run into the next rows
        {576, -3, -2, true},         // negative coordinates wrap
        {384, 30, 250, false},       // rows wrap at 256
        {256, 32760, 32767, false},  // x + c and y + r wrap in 16 bits
    };
    uint32_t seed = 1;
    for (const auto& c : cases) {
        record rec;
        rec.fill_random(c.size, seed);
        if (c.reverse)
            vexa_set_reverse(rec.img);
        // The background gets a different seed from the picture, since equal bytes could hide a
        // pixel that was never drawn.
        screen.fill_random(seed + 100);
        ++seed;

        // The expected window starts as the random background, and only the picture's pixels are
        // changed in it. The final comparison therefore also covers every byte that the drawing
        // must leave alone.
        std::vector<uint8_t> expected = screen.snapshot();
        for (int r = 0; r < rec.img->height; ++r) {
            for (int col = 0; col < rec.img->width; ++col) {
                int level = picture_level(rec.img->pixels, rec.img->width, r, col);
                if (c.reverse)
                    level = 3 - level;
                // The casts repeat the 16-bit wrap of the coordinates: x = -3 makes column 65533,
                // and y = 32767 + 1 becomes -32768, whose low byte is row 0.
                set_screen_level(expected.data(), static_cast<uint16_t>(c.x + col),
                                 static_cast<int16_t>(c.y + r), level);
            }
        }
        vexa_draw(rec.img, c.x, c.y);

        const std::string label = std::to_string(c.size) + " bytes at (" + std::to_string(c.x) + ", " +
                                  std::to_string(c.y) + ")" + (c.reverse ? " reversed" : "");
        EXPECT_EQ(screen.changed_since(expected), std::vector<int32_t>{}) << label;
    }
}

TEST_F(VexaDraw, APictureCoversExactlyItsRectangle)
{
    // The corners follow from the dimensions: 384 bytes are 64 by 24 pixels, so at (100, 50) the
    // last column is 100 + 63 = 163 and the last row 50 + 23 = 73.
    struct {
        int32_t size;
        int16_t x, y;
        int left, top, right, bottom;  // inclusive
    } cases[] = {
        {576, 0, 0, 0, 0, 47, 47},
        {384, 100, 50, 100, 50, 163, 73},
        {256, 5, 9, 5, 9, 36, 40},
    };
    for (const auto& c : cases) {
        record rec;
        rec.fill(c.size, std::vector<uint8_t>(static_cast<size_t>(c.size), 0xFF));
        screen.fill(0);
        vexa_draw(rec.img, c.x, c.y);
        int set = 0;
        // 256 rows of 1024 pixels visit each pixel of the window once.
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 1024; ++x) {
                const bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
                const int level = screen_level(screen.window(), static_cast<uint16_t>(x), static_cast<int16_t>(y));
                set += level != 0;
                if (level != (inside ? 3 : 0)) {
                    ADD_FAILURE() << c.size << " bytes at (" << c.x << ", " << c.y << "): pixel (" << x
                                  << ", " << y << ") is " << level;
                    // Stops at the first wrong pixel, since a shifted picture would otherwise
                    // report thousands.
                    return;
                }
            }
        }
        EXPECT_EQ(set, (c.right - c.left + 1) * (c.bottom - c.top + 1));
    }
}

TEST_F(VexaDraw, FirstByteUnpacksLeftmostPixelFromTheLowBits)
{
    struct {
        bool reverse;
        int levels[4];
    } cases[] = {
        {false, {3, 0, 1, 2}},
        {true, {0, 3, 2, 1}},
    };
    for (const auto& c : cases) {
        record rec;
        std::vector<uint8_t> bytes(256, 0);
        // 0x93 is 10 01 00 11 in bits; read from the low end that is 3, 0, 1, 2, and reversed 0,
        // 3, 2, 1.
        bytes[0] = 0x93;
        rec.fill(256, bytes);
        if (c.reverse)
            vexa_set_reverse(rec.img);
        screen.fill(0x55);
        // Column 10 is not a multiple of 4, so the picture's first byte is split over two window
        // bytes: pixels 10 and 11 in one, 12 and 13 in the next. Pixel 9 shares the first of them
        // and must keep its background level 1.
        vexa_draw(rec.img, 10, 5);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(screen_level(screen.window(), static_cast<uint16_t>(10 + k), 5), c.levels[k])
                << "pixel " << k << (c.reverse ? " reversed" : "");
        EXPECT_EQ(screen_level(screen.window(), 9, 5), 1) << "left of the picture";
    }
}

TEST_F(VexaDraw, LevelZeroIsDrawnLikeAnyOtherLevel)
{
    // A picture of zeros replaces its rectangle (bytes 2 to 9 of rows 4 to
    // 35 at x = 8, y = 4); reversed it fills it with level 3.
    struct {
        bool reverse;
        uint8_t background;
        uint8_t inside;
    } cases[] = {
        {false, 0xFF, 0x00},
        {true, 0x00, 0xFF},
    };
    for (const auto& c : cases) {
        record rec;
        rec.fill(256, std::vector<uint8_t>(256, 0x00));
        if (c.reverse)
            vexa_set_reverse(rec.img);
        // The background is the opposite of what the drawing must leave, so a level skipped as if
        // it were transparent would show.
        screen.fill(c.background);
        vexa_draw(rec.img, 8, 4);
        // Whole bytes can be compared here because x = 8 is a multiple of 4 and the picture's
        // edges fall on byte boundaries.
        for (int32_t i = 0; i < GR_WINDOW_BYTES; ++i) {
            const int32_t row = i / 256, col = i % 256;
            const bool inside = row >= 4 && row <= 35 && col >= 2 && col <= 9;
            ASSERT_EQ(screen.at(i), inside ? c.inside : c.background) << "offset " << i;
        }
    }
}

TEST_F(VexaDraw, ARecordWithoutDimensionsDrawsNothing)
{
    struct {
        const char* label;
        int32_t size;  // -1: leave the new record as it is
    } cases[] = {
        {"new record", -1},
        {"300 bytes, no table row", 300},
        {"empty file", 0},
    };
    for (const auto& c : cases) {
        record rec;
        if (c.size >= 0)
            rec.fill_random(c.size, 5);
        // Makes sure that the case really has no height; otherwise an unchanged window would prove
        // something else.
        ASSERT_EQ(vexa_height(rec.img), 0) << c.label;
        screen.fill_random(9);
        const auto before = screen.snapshot();
        vexa_draw(rec.img, 0, 0);
        EXPECT_EQ(screen.changed_since(before), std::vector<int32_t>{}) << c.label;
    }
}

TEST_F(VexaDraw, DrawingLeavesTheRecordAsItWas)
{
    record rec;
    rec.fill_random(576, 11);
    vexa_set_reverse(rec.img);
    // The whole buffer is copied, not only the 576 bytes in use, so a stray write behind the
    // picture is noticed too.
    const std::vector<uint8_t> pixels(rec.img->pixels, rec.img->pixels + VEXA_MAX_BYTES);
    vexa_draw(rec.img, 20, 20);
    EXPECT_EQ(std::vector<uint8_t>(rec.img->pixels, rec.img->pixels + VEXA_MAX_BYTES), pixels);
    EXPECT_EQ(rec.img->size, 576);
    EXPECT_EQ(rec.img->height, 48);
    EXPECT_EQ(rec.img->width, 48);
    // The flag stays set and the pixels stay as stored: reversing happens on the way to the
    // screen, so a second draw would show the same picture.
    EXPECT_EQ(rec.img->reverse_f, 1);
}

}  // namespace
