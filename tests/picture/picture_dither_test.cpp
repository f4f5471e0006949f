// The four dithers: flat greys at their own density, the serpentine rows,
// the Bayer matrix, the nearest level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "picture_dither.h"
#include "picture_srgb.h"

namespace {

constexpr uint32_t LEVEL_GREY[4] = {255, 170, 85, 0};

// The mean light of the levels, as a share of white.
double mean_light(const std::vector<uint8_t>& levels)
{
    double sum = 0;
    for (uint8_t l : levels)
        sum += picture_level_light()[l];
    return sum / levels.size() / PICTURE_ONE;
}

// The light of every level is its grey's.
TEST(picture_dither, LevelsAreTheLcdGreys)
{
    for (int l = 0; l < 4; ++l)
        EXPECT_EQ(picture_level_light()[static_cast<std::size_t>(l)], picture_linear(LEVEL_GREY[l] * 257));
}

// The mean light of a flat grey over a 48 x 48 image, dithered, and how far
// the worst 8-bit grey lies from its own light (as a share of white).
double worst_flat_grey(picture_dither how, int* worst_grey)
{
    double worst = 0;
    for (uint32_t grey = 0; grey <= 255; ++grey) {
        const uint32_t light = picture_linear(grey * 257);
        const std::vector<uint8_t> out = picture_dither_levels(std::vector<uint32_t>(48 * 48, light), 48, 48, 0, 0, how);
        const double off = std::fabs(mean_light(out) - double(light) / PICTURE_ONE);
        if (off > worst) {
            worst = off;
            *worst_grey = static_cast<int>(grey);
        }
    }
    return worst;
}

// Floyd-Steinberg and the ordered matrix give every flat grey its own light
// within 2 % of white.
TEST(picture_dither, FlatGreysKeepTheirLight)
{
    for (picture_dither how : {picture_dither::fs, picture_dither::ordered}) {
        int grey = 0;
        EXPECT_LE(worst_flat_grey(how, &grey), 0.02) << "dither " << int(how) << ": grey " << grey;
    }
}

// Atkinson's drops a quarter of the error by design, so a grey just past a
// level stays that level (grey 183, light 0.474, comes out all level 1,
// 0.402); it still mixes the levels of the greys further away.
TEST(picture_dither, AtkinsonLosesAtMostItsQuarter)
{
    int grey = 0;
    EXPECT_LE(worst_flat_grey(picture_dither::atkinson, &grey), 0.075) << "grey " << grey;
    const uint32_t light = picture_linear(212 * 257);
    const std::vector<uint8_t> out =
        picture_dither_levels(std::vector<uint32_t>(48 * 48, light), 48, 48, 0, 0, picture_dither::atkinson);
    EXPECT_NEAR(mean_light(out), double(light) / PICTURE_ONE, 0.075);
    EXPECT_NE(std::count(out.begin(), out.end(), 0), 0);
    EXPECT_NE(std::count(out.begin(), out.end(), 1), 0);
}

// A value exactly a level's light is that level everywhere, whatever the
// dither: no error to pass on.
TEST(picture_dither, LevelsStayExact)
{
    std::vector<uint32_t> light(48 * 48);
    std::vector<uint8_t> want(light.size());
    for (std::size_t i = 0; i < light.size(); ++i) {
        want[i] = static_cast<uint8_t>((i * 7 + i / 48) % 4);
        light[i] = picture_level_light()[want[i]];
    }
    for (picture_dither how : {picture_dither::fs, picture_dither::atkinson, picture_dither::ordered, picture_dither::none})
        EXPECT_EQ(picture_dither_levels(light, 48, 48, 3, 5, how), want) << int(how);
}

// Floyd-Steinberg runs the second row right to left: three pixels that come
// out white, white, light grey on the first row (the second's error pushed
// right) come out white, light grey, white on the second (the third's error
// pushed left).  The first row is exact white, so it passes nothing down.
TEST(picture_dither, FloydSteinbergRowsAreSerpentine)
{
    const uint32_t one = PICTURE_ONE;
    const auto share = [](double f) { return static_cast<uint32_t>(f * PICTURE_ONE); };
    const std::vector<uint32_t> row = {one, share(0.71), share(0.72)};
    EXPECT_EQ(picture_dither_levels(row, 3, 1, 0, 0, picture_dither::fs), (std::vector<uint8_t>{0, 0, 1}));
    std::vector<uint32_t> two = {one, one, one};
    two.insert(two.end(), row.begin(), row.end());
    EXPECT_EQ(picture_dither_levels(two, 3, 2, 0, 0, picture_dither::fs), (std::vector<uint8_t>{0, 0, 0, 0, 1, 0}));
}

// The 8 x 8 Bayer matrix by its recursion: M(2n) = [4M, 4M + 2; 4M + 3, 4M + 1].
TEST(picture_dither, BayerMatrixIsTheRecursiveOne)
{
    const int base[2][2] = {{0, 2}, {3, 1}};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int want = 16 * base[y & 1][x & 1] + 4 * base[(y >> 1) & 1][(x >> 1) & 1] + base[y >> 2][x >> 2];
            EXPECT_EQ(PICTURE_BAYER[y][x], want) << x << "," << y;
        }
    }
}

// Ordered: a value k/64 of the way from one level to the next lights exactly
// k cells of every 8 x 8 tile, wherever the block is placed.
TEST(picture_dither, OrderedLightsItsShareOfEachTile)
{
    const auto& L = picture_level_light();
    for (int pair = 0; pair < 3; ++pair) {
        for (int k = 0; k <= 64; k += 5) {
            const uint64_t lo = L[static_cast<std::size_t>(pair) + 1], hi = L[static_cast<std::size_t>(pair)];
            const auto v = static_cast<uint32_t>(lo + (hi - lo) * static_cast<uint64_t>(k) / 64);
            const std::vector<uint8_t> out =
                picture_dither_levels(std::vector<uint32_t>(16 * 16, v), 16, 16, 3, 1, picture_dither::ordered);
            int lighter = 0;
            for (uint8_t l : out) {
                ASSERT_TRUE(l == pair || l == pair + 1);
                lighter += l == pair;
            }
            EXPECT_EQ(lighter, 4 * k) << "levels " << pair << "/" << pair + 1 << " at " << k << "/64";
        }
    }
}

// none: the level whose grey is nearest the pixel's grey, halfway darker.
TEST(picture_dither, NoneTakesTheNearestGrey)
{
    struct nearest_case {
        uint32_t grey16;
        uint8_t level;
    };
    const nearest_case cases[] = {{65535, 0}, {54613, 0}, {54612, 1}, {43690, 1}, {32768, 1},
                                  {32767, 2}, {10923, 2}, {10922, 3}, {0, 3}};
    for (const nearest_case& c : cases) {
        const std::vector<uint8_t> out =
            picture_dither_levels({picture_linear(c.grey16)}, 1, 1, 0, 0, picture_dither::none);
        EXPECT_EQ(out[0], c.level) << "grey " << c.grey16;
    }
}

}  // namespace
