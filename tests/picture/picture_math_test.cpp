// The integer curves of the picture core against the C library's pow (the
// tests may use it; the core may not), and the tone steps built on them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "picture.h"
#include "picture_math.h"
#include "picture_srgb.h"
#include "picture_tone.h"

namespace {

double srgb(double x) { return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); }

// The compile-time table is the curve, rounded: every entry within one unit.
TEST(picture_srgb, TableIsTheCurveRounded)
{
    for (int j = 0; j <= picture_detail::SRGB_STEPS; ++j) {
        const double want = srgb(j / 4096.0) * PICTURE_ONE;
        ASSERT_NEAR(picture_detail::SRGB_TABLE[static_cast<std::size_t>(j)], want, 1.0) << "entry " << j;
    }
}

// Every 16-bit grey: near the curve, never falling, black 0 and white
// exactly PICTURE_ONE.
TEST(picture_srgb, EveryGreyIsNearTheCurveAndRising)
{
    EXPECT_EQ(picture_linear(0), 0u);
    EXPECT_EQ(picture_linear(65535), PICTURE_ONE);
    uint32_t last = 0;
    for (uint32_t g = 0; g <= 65535; ++g) {
        const uint32_t v = picture_linear(g);
        ASSERT_NEAR(v, srgb(g / 65535.0) * PICTURE_ONE, 1.5) << "grey " << g;
        ASSERT_GE(v, last) << "grey " << g;
        last = v;
    }
}

// The table that img2vexa looks the light of each pixel up in is the
// function's, for every grey.
TEST(picture_srgb, LookupTableIsTheFunction)
{
    for (uint32_t g = 0; g <= 65535; ++g)
        ASSERT_EQ(picture_linear_of_grey(g), picture_linear(g)) << "grey " << g;
}

TEST(picture_pow, IsThePowerWithinTwoUnits)
{
    struct exponent {
        uint32_t num, den;
    };
    for (const exponent e : {exponent{1000, 200}, {1000, 5000}, {1000, 2200}, {1000, 1001}, {12, 5}}) {
        for (uint32_t x = 0; x <= PICTURE_ONE; x += (x < 5000 ? 1 : 9973)) {
            const double want = std::pow(x / double(PICTURE_ONE), double(e.num) / e.den) * PICTURE_ONE;
            ASSERT_NEAR(picture_pow(x, e.num, e.den), want, 2.0) << x << " ^ " << e.num << "/" << e.den;
        }
        EXPECT_EQ(picture_pow(0, e.num, e.den), 0u);
        EXPECT_EQ(picture_pow(PICTURE_ONE, e.num, e.den), PICTURE_ONE);
    }
}

// -gamma:G raises to 1/G: above 1 lightens, below darkens, 1 changes nothing.
TEST(picture_gamma, RaisesToOneOverG)
{
    const std::vector<uint32_t> start = {0, PICTURE_ONE / 4, PICTURE_ONE / 2, PICTURE_ONE};
    for (int milli : {200, 500, 1000, 2000, 5000}) {
        std::vector<uint32_t> v = start;
        picture_gamma(&v, milli);
        for (std::size_t i = 0; i < v.size(); ++i) {
            const double want = std::pow(start[i] / double(PICTURE_ONE), 1000.0 / milli) * PICTURE_ONE;
            EXPECT_NEAR(v[i], want, 2.0) << "gamma " << milli << "/1000 of " << start[i];
        }
    }
}

// The darkest and lightest after leaving out n * 5 / 1000 values at each end
// become 0 and PICTURE_ONE; the values between stretch on a line.
TEST(picture_normalise, StretchesBetweenThePercentiles)
{
    // 2304 values (48 x 48): 11 left out at each end.
    std::vector<uint32_t> v(2304, 5000000);
    for (int i = 0; i < 11; ++i) {
        v[static_cast<std::size_t>(i)] = 0;           // outliers below
        v[2303 - static_cast<std::size_t>(i)] = PICTURE_ONE;  // and above
    }
    v[100] = 4000000;  // the darkest that counts
    v[200] = 8000000;  // the lightest
    v[300] = 6000000;  // halfway
    picture_normalise(&v);
    EXPECT_EQ(v[100], 0u);
    EXPECT_EQ(v[200], PICTURE_ONE);
    EXPECT_EQ(v[300], PICTURE_ONE / 2);
    EXPECT_EQ(v[150], PICTURE_ONE / 4);
    EXPECT_EQ(v[0], 0u);  // clamped
    EXPECT_EQ(v[2303], PICTURE_ONE);

    // With 12 outliers at the top, the twelfth counts as the lightest.
    std::vector<uint32_t> w(2304, 4000000);
    for (int i = 0; i < 12; ++i)
        w[2303 - static_cast<std::size_t>(i)] = 12000000;
    w[0] = 0;
    picture_normalise(&w);
    EXPECT_EQ(w[2292], PICTURE_ONE);
    EXPECT_EQ(w[1000], 0u);
}

TEST(picture_normalise, LeavesAFlatPictureAlone)
{
    std::vector<uint32_t> v(2304, 123456);
    picture_normalise(&v);
    EXPECT_EQ(v, std::vector<uint32_t>(2304, 123456));
}

}  // namespace
