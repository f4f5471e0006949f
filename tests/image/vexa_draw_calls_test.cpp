// vexa_draw against a recording stand-in for gr_put_row: which rows it asks
// for, with which coordinates, in which order.  (That a row sets every pixel
// as gr_pset would is the screen module's own test.)
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "vexa.h"
#include "gr.h"

namespace {

struct row_call {
    uint16_t x;
    int16_t y;
    std::vector<uint8_t> bytes;
    uint8_t flip;
    bool operator==(const row_call&) const = default;
};

std::vector<row_call> calls;

}  // namespace

// This binary links vexa_draw alone; this definition takes the place of the
// screen module's row write.
void gr_put_row(uint16_t x, int16_t y, const uint8_t* bytes, int32_t n, uint8_t flip)
{
    calls.push_back({x, y, std::vector<uint8_t>(bytes, bytes + n), flip});
}

namespace {

TEST(VexaDrawCalls, OneCallPerRowFromTheTop)
{
    struct {
        int32_t size;
        int16_t x, y;
        bool reverse;
    } cases[] = {
        {256, 0, 0, false},
        {384, 100, 50, true},
        {576, -5, -7, false},
        {256, 32767, 32767, false},  // columns and rows wrap to negative values
    };
    for (const auto& c : cases) {
        vexa_image img{};
        std::mt19937 rng(static_cast<uint32_t>(c.size + c.x));
        for (uint8_t& b : img.pixels)
            b = static_cast<uint8_t>(rng());
        img.size = c.size;
        ASSERT_EQ(vexa_lookup_size(&img), 1);
        img.reverse_f = c.reverse ? 1 : 0;

        std::vector<row_call> want;
        for (int r = 0; r < img.height; ++r) {
            const uint8_t* row = img.pixels + r * img.width / 4;
            want.push_back({static_cast<uint16_t>(c.x), static_cast<int16_t>(c.y + r),
                            std::vector<uint8_t>(row, row + img.width / 4), uint8_t(c.reverse ? 0xFF : 0x00)});
        }
        calls.clear();
        vexa_draw(&img, c.x, c.y);
        const std::string label = std::to_string(c.size) + " bytes at (" + std::to_string(c.x) + ", " +
                                  std::to_string(c.y) + ")";
        ASSERT_EQ(calls.size(), static_cast<size_t>(img.height)) << label;
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(calls[i], want[i]) << label << ", call " << i;
    }
}

TEST(VexaDrawCalls, HeightZeroMakesNoCall)
{
    vexa_image img{};
    img.size = 300;
    img.width = 48;  // a width alone draws nothing
    img.reverse_f = 1;
    calls.clear();
    vexa_draw(&img, 0, 0);
    EXPECT_TRUE(calls.empty());
}

}  // namespace
