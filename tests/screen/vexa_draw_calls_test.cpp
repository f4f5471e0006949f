// vexa_draw against a recording stand-in for gr_pset: which pixels it asks
// for, with which coordinates, in which order.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "vexa.h"
#include "gr.h"

namespace {

struct pset_call {
    uint16_t x;
    int16_t y;
    uint8_t level;
    bool operator==(const pset_call&) const = default;
};

std::vector<pset_call> calls;

}  // namespace

// This binary links vexa_draw alone; this definition takes the place of the
// screen module's pixel write.
void gr_pset(uint16_t x, int16_t y, uint8_t level) { calls.push_back({x, y, level}); }

namespace {

TEST(VexaDrawCalls, OnePsetPerPixelRowsFromTheTopEachLeftToRight)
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

        std::vector<pset_call> want;
        for (int r = 0; r < img.height; ++r) {
            for (int col = 0; col < img.width; ++col) {
                int level = (img.pixels[r * img.width / 4 + col / 4] >> (2 * (col % 4))) & 3;
                if (c.reverse)
                    level = 3 - level;
                want.push_back({static_cast<uint16_t>(c.x + col), static_cast<int16_t>(c.y + r),
                                static_cast<uint8_t>(level)});
            }
        }
        calls.clear();
        vexa_draw(&img, c.x, c.y);
        const std::string label = std::to_string(c.size) + " bytes at (" + std::to_string(c.x) + ", " +
                                  std::to_string(c.y) + ")";
        ASSERT_EQ(calls.size(), static_cast<size_t>(img.height * img.width)) << label;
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
