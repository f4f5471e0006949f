#include <gtest/gtest.h>

#include <unistd.h>
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/guarded_window.h"
#include "gr.h"

namespace {

class GrPrims : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(screen.guards_intact()) << "a store left the window"; }

    // Checks that exactly the listed offsets changed, to the listed bytes.
    void expect_changes(const std::vector<uint8_t>& before,
                        const std::vector<std::pair<int32_t, uint8_t>>& expected, const char* label)
    {
        std::vector<int32_t> want;
        for (const auto& [offset, value] : expected) {
            EXPECT_EQ(screen.at(offset), value) << label << " at offset " << offset;
            if (before[static_cast<size_t>(offset)] != value)
                want.push_back(offset);
        }
        std::sort(want.begin(), want.end());
        EXPECT_EQ(screen.changed_since(before), want) << label;
    }

    memory_window screen;
};

TEST_F(GrPrims, PsetChangesOnlyItsTwoBits)
{
    // Each pixel is set once on a screen of zeros and once on a screen of
    // ones; the pixel's byte must become the listed value and no other byte
    // may change.
    struct {
        uint16_t x;
        int16_t y;
        uint8_t level;
        int32_t offset;
        uint8_t on_zeros;
        uint8_t on_ones;
    } cases[] = {
        {0, 0, 3, 0, 0x03, 0xFF},
        {3, 0, 1, 0, 0x40, 0x7F},
        {5, 1, 3, 257, 0x0C, 0xFF},
        {6, 1, 1, 257, 0x10, 0xDF},
        {2, 0, 6, 0, 0x20, 0xEF},     // only the low two bits of the level count
        {1, 0, 0xFD, 0, 0x04, 0xF7},
        {7, 0, 0, 1, 0x00, 0x3F},
        {639, 239, 2, 61343, 0x80, 0xBF},  // last visible pixel
        {0, 256, 3, 0, 0x03, 0xFF},        // row 256 is row 0
        {1024, 0, 3, 256, 0x03, 0xFF},     // x 1024 runs into the next row
        {1025, -32768, 1, 256, 0x04, 0xF7},
        {65535, 0, 1, 16383, 0x40, 0x7F},  // x = -1: byte 255 of row 63
        {1023, 255, 2, 65535, 0x80, 0xBF}, // last byte of the window
        {0, -1, 1, 65280, 0x01, 0xFD},     // y = -1 is row 255
        {4, 32767, 2, 65281, 0x02, 0xFE},
        {65535, 255, 3, 16127, 0xC0, 0xFF},
    };
    for (const auto& c : cases) {
        for (uint8_t background : {uint8_t{0x00}, uint8_t{0xFF}}) {
            screen.fill(background);
            const auto before = screen.snapshot();
            gr_pset(c.x, c.y, c.level);
            const uint8_t want = background == 0 ? c.on_zeros : c.on_ones;
            std::string label = "pset(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ", " +
                                std::to_string(c.level) + ") on " + std::to_string(background);
            expect_changes(before, {{c.offset, want}}, label.c_str());
        }
    }
}

TEST_F(GrPrims, PsetKeepsTheOtherPixelsOfItsByte)
{
    gr_pset(0, 0, 3);
    EXPECT_EQ(screen.at(0), 0x03);
    gr_pset(3, 0, 1);
    EXPECT_EQ(screen.at(0), 0x43);
    gr_pset(0, 0, 0);
    EXPECT_EQ(screen.at(0), 0x40);

    // The four pixels of one byte set one after another, on a byte of ones.
    screen.at(514) = 0xFF;
    const uint8_t levels[] = {1, 2, 3, 0};
    for (uint16_t k = 0; k < 4; ++k)
        gr_pset(static_cast<uint16_t>(8 + k), 2, levels[k]);
    EXPECT_EQ(screen.at(514), 0x39);
    EXPECT_EQ(screen.at(513), 0x00);
    EXPECT_EQ(screen.at(515), 0x00);
}

// A row drawn at once sets the same bytes as a gr_pset of each of its
// pixels, on a random screen: every start column within a byte, reversed or
// not, across the wrap of columns (at 65,536 pixels) and of offsets.
TEST_F(GrPrims, RowSetsTheSameBytesAsAPsetOfEachPixel)
{
    struct {
        uint16_t x;
        int16_t y;
        int32_t n;
    } cases[] = {
        {0, 0, 12}, {1, 3, 12}, {2, 239, 16}, {3, 100, 8}, {101, 37, 12}, {7, -1, 1},
        {65533, 5, 16},  // the row's columns wrap to 0
        {65534, 255, 3}, // and its offsets past the end of the window
        {638, 10, 2},
    };
    std::mt19937 rng(7);
    for (const auto& c : cases) {
        for (uint8_t flip : {uint8_t{0x00}, uint8_t{0xFF}}) {
            std::vector<uint8_t> row(static_cast<size_t>(c.n));
            for (uint8_t& b : row)
                b = static_cast<uint8_t>(rng());
            const auto seed = static_cast<uint32_t>(rng());
            screen.fill_random(seed);
            for (int32_t i = 0; i < 4 * c.n; ++i) {
                const auto level = static_cast<uint8_t>(((row[static_cast<size_t>(i / 4)] ^ flip) >> (2 * (i % 4))) & 3);
                gr_pset(static_cast<uint16_t>(c.x + i), c.y, level);
            }
            const std::vector<uint8_t> want = screen.snapshot();
            screen.fill_random(seed);
            gr_put_row(c.x, c.y, row.data(), c.n, flip);
            EXPECT_EQ(screen.snapshot(), want) << "x " << c.x << ", y " << c.y << ", " << c.n << " bytes, flip "
                                               << int{flip};
        }
    }
    const std::vector<uint8_t> before = screen.snapshot();
    const uint8_t none[1] = {0xFF};
    gr_put_row(4, 4, none, 0, 0);
    EXPECT_EQ(screen.snapshot(), before) << "an empty row";
}

TEST_F(GrPrims, ByteWordAndDwordStoresLowestByteFirstAndWrap)
{
    struct {
        int bytes;
        uint16_t x;
        int16_t y;
        uint32_t value;
        std::vector<std::pair<int32_t, uint8_t>> expected;
    } cases[] = {
        {1, 8, 2, 0x5A, {{514, 0x5A}}},
        {1, 11, 2, 0x00, {{514, 0x00}}},  // replaces all four pixels
        {1, 65535, 0, 0x77, {{16383, 0x77}}},
        {2, 8, 2, 0x1234, {{514, 0x34}, {515, 0x12}}},
        {2, 9, 2, 0x1234, {{514, 0x34}, {515, 0x12}}},
        {2, 10, 2, 0x1234, {{514, 0x34}, {515, 0x12}}},
        {2, 11, 2, 0x1234, {{514, 0x34}, {515, 0x12}}},
        {2, 0, -1, 0xA1B2, {{65280, 0xB2}, {65281, 0xA1}}},
        {2, 1023, 255, 0xBEEF, {{65535, 0xEF}, {0, 0xBE}}},
        {4, 0, 0, 0x12345678, {{0, 0x78}, {1, 0x56}, {2, 0x34}, {3, 0x12}}},
        {4, 158 * 4, 1, 0x0A0B0C0D, {{414, 0x0D}, {415, 0x0C}, {416, 0x0B}, {417, 0x0A}}},
        {4, 1012, 255, 0x11223344, {{65533, 0x44}, {65534, 0x33}, {65535, 0x22}, {0, 0x11}}},
        {4, 1016, 255, 0x11223344, {{65534, 0x44}, {65535, 0x33}, {0, 0x22}, {1, 0x11}}},
        {4, 1023, 255, 0x11223344, {{65535, 0x44}, {0, 0x33}, {1, 0x22}, {2, 0x11}}},
    };
    for (const auto& c : cases) {
        screen.fill(0xEE);
        const auto before = screen.snapshot();
        if (c.bytes == 1)
            gr_put_byte(c.x, c.y, static_cast<uint8_t>(c.value));
        else if (c.bytes == 2)
            gr_put_word(c.x, c.y, static_cast<uint16_t>(c.value));
        else
            gr_put_dword(c.x, c.y, c.value);
        std::string label = std::to_string(c.bytes) + "-byte store at (" + std::to_string(c.x) + ", " +
                            std::to_string(c.y) + ")";
        expect_changes(before, c.expected, label.c_str());
    }
}

TEST_F(GrPrims, BoxSetsExactlyItsPixelsBothCornersIncluded)
{
    struct {
        const char* label;
        int16_t x1, y1, x2, y2;
        uint8_t level;
        std::vector<std::pair<int32_t, uint8_t>> expected;  // on a screen of zeros
    } cases[] = {
        {"x1 > x2", 5, 0, 4, 10, 1, {}},
        {"y1 > y2", 0, 5, 10, 4, 1, {}},
        {"both reversed", 3, 3, 2, 2, 3, {}},
        {"single pixel", 2, 3, 2, 3, 1, {{768, 0x10}}},
        {"two rows across three bytes", 2, 3, 9, 4, 3,
         {{768, 0xF0}, {769, 0xFF}, {770, 0x0F}, {1024, 0xF0}, {1025, 0xFF}, {1026, 0x0F}}},
        {"level taken mod 4", 0, 0, 3, 0, 0x0E, {{0, 0xAA}}},
        {"across x = 0 from negative x", -2, 0, 1, 0, 3, {{0, 0x0F}, {16383, 0xF0}}},
        {"at the top of the signed range", 32766, 32766, 32767, 32767, 3, {{7679, 0xF0}, {7935, 0xF0}}},
    };
    alarm(20);  // a loop that cannot end at 32767 would hang here
    for (const auto& c : cases) {
        screen.fill(0);
        const auto before = screen.snapshot();
        gr_box(c.x1, c.y1, c.x2, c.y2, c.level);
        expect_changes(before, c.expected, c.label);
    }
    alarm(0);
}

TEST_F(GrPrims, BoxOverTheWholeSignedRowCoversEveryColumnOnce)
{
    // x from -32768 to 32767 is every unsigned column 0 to 65535 of row 0,
    // that is bytes 0 to 16383.
    screen.fill_random(7);
    const auto before = screen.snapshot();
    alarm(20);
    gr_box(-32768, 0, 32767, 0, 2);
    alarm(0);
    for (int32_t i = 0; i < GR_WINDOW_BYTES; ++i) {
        const uint8_t want = i < 16384 ? 0xAA : before[static_cast<size_t>(i)];
        ASSERT_EQ(screen.at(i), want) << "offset " << i;
    }
}

TEST_F(GrPrims, ClearFillsExactlyTheVisibleAreaWithTheLevelPattern)
{
    struct {
        uint8_t level;
        uint8_t pattern[4];  // lowest byte first
    } cases[] = {
        {0, {0x00, 0x00, 0x00, 0x00}},   {1, {0x55, 0x55, 0x55, 0x55}},
        {2, {0xAA, 0xAA, 0xAA, 0xAA}},   {3, {0xFF, 0xFF, 0xFF, 0xFF}},
        {4, {0x54, 0x55, 0x55, 0x55}},   {5, {0xA9, 0xAA, 0xAA, 0xAA}},
        {0x80, {0x80, 0xAA, 0xAA, 0xAA}}, {0xFF, {0xAB, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        screen.fill_random(c.level);
        const auto before = screen.snapshot();
        gr_clear(c.level);
        int wrong = 0;
        for (int32_t i = 0; i < GR_WINDOW_BYTES && wrong < 5; ++i) {
            const int32_t row = i / 256;
            const int32_t col = i % 256;
            const bool visible = row < 240 && col < 160;
            const uint8_t want = visible ? c.pattern[col % 4] : before[static_cast<size_t>(i)];
            if (screen.at(i) != want) {
                ++wrong;
                ADD_FAILURE() << "gr_clear(" << int(c.level) << "): offset " << i << " is "
                              << int(screen.at(i)) << ", want " << int(want);
            }
        }
    }
}

// A target of a test's own takes every primitive's stores, and the default
// target none of them; the gr_* calls then leave the same bytes on the
// default target.
TEST_F(GrPrims, ATargetOfItsOwnTakesTheStoresAndMatchesTheDefaultTarget)
{
    memory_window own_bytes;   // the default target is now its window: set it back
    gr_set_window(screen.window());
    gr_screen own = {own_bytes.window()};
    const uint8_t row[5] = {0x1B, 0xE4, 0x00, 0xFF, 0x96};
    gr_screen_clear(&own, 1);
    gr_screen_pset(&own, 3, 7, 2);
    gr_screen_put_byte(&own, 640, 9, 0x5A);
    gr_screen_put_word(&own, 8, 300, 0x1234);
    gr_screen_put_dword(&own, 1020, 255, 0x89ABCDEFu);   // runs on past the window's end
    gr_screen_put_row(&own, 101, 20, row, 5, 0xFF);
    gr_screen_box(&own, -2, 30, 5, 33, 3);
    EXPECT_EQ(gr_screen_pget(&own, 3, 7), 2);
    EXPECT_TRUE(screen.changed_since(std::vector<uint8_t>(GR_WINDOW_BYTES, 0)).empty());

    gr_clear(1);
    gr_pset(3, 7, 2);
    gr_put_byte(640, 9, 0x5A);
    gr_put_word(8, 300, 0x1234);
    gr_put_dword(1020, 255, 0x89ABCDEFu);
    gr_put_row(101, 20, row, 5, 0xFF);
    gr_box(-2, 30, 5, 33, 3);
    EXPECT_EQ(gr_pget(3, 7), 2);
    EXPECT_EQ(screen.snapshot(), own_bytes.snapshot());
    EXPECT_TRUE(own_bytes.guards_intact());
}

#if __has_include(<sys/mman.h>)
// The screen is a shared file mapping, where every page written to is made
// dirty for the file system: drawing over pixels that already hold what is
// drawn writes no byte.  The window is made read-only before the second
// drawing, so a single write ends the child with a fault.
TEST_F(GrPrims, DrawingOverTheSamePixelsWritesNothing)
{
    void* mem = mmap(nullptr, GR_WINDOW_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    auto* w = static_cast<uint8_t*>(mem);
    std::mt19937 rng(11);
    for (int32_t i = 0; i < GR_WINDOW_BYTES; ++i)
        w[i] = static_cast<uint8_t>(rng());
    uint8_t row[12];
    for (uint8_t& b : row)
        b = static_cast<uint8_t>(rng());
    auto draw = [&] {
        gr_put_row(0, 10, row, 12, 0x00);     // whole bytes
        gr_put_row(101, 37, row, 12, 0xFF);   // two shared end bytes
        gr_put_row(65533, 5, row, 12, 0x00);  // wrapping
        gr_pset(5, 200, 2);
    };
    {
        const gr_window_scope on(w);
        draw();
        ASSERT_EQ(mprotect(mem, GR_WINDOW_BYTES, PROT_READ), 0);
        EXPECT_EXIT(
            {
                draw();
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
    EXPECT_EQ(gr_window(), screen.window());
    munmap(mem, GR_WINDOW_BYTES);
}
#endif

}  // namespace
