// Where a picture lands: -fit, -fill, -stretch, and the decoder's reduction.
#include <gtest/gtest.h>

#include <algorithm>

#include "picture_geometry.h"

namespace {

struct place_case {
    uint32_t w, h;
    int tw, th;
    picture_fit fit;
    int x_offset, x_count, y_offset, y_count;
    bool nearest;
};

const char* fit_name(picture_fit f) { return f == picture_fit::fit ? "fit" : f == picture_fit::fill ? "fill" : "stretch"; }

TEST(picture_place, PlacesThePicture)
{
    const place_case cases[] = {
        // -fit: the longer side fills the target, the shorter one centred
        // (its count rounded, at least 1).
        {4000, 3000, 48, 48, picture_fit::fit, 0, 48, 6, 36, false},
        {3000, 4000, 48, 48, picture_fit::fit, 6, 36, 0, 48, false},
        {100, 33, 48, 48, picture_fit::fit, 0, 48, 16, 16, false},   // 15.84 rows: 16
        {100, 1, 48, 48, picture_fit::fit, 0, 48, 23, 1, false},     // 0.48 rows: 1
        {1000, 1000, 64, 24, picture_fit::fit, 20, 24, 0, 24, false},
        // -fit, smaller than the target: whole blocks, centred.
        {48, 48, 48, 48, picture_fit::fit, 0, 48, 0, 48, false},
        {16, 16, 48, 48, picture_fit::fit, 0, 48, 0, 48, true},      // 3 x 3 blocks
        {20, 10, 48, 48, picture_fit::fit, 4, 40, 14, 20, true},     // 2 x 2 blocks
        {30, 30, 48, 48, picture_fit::fit, 9, 30, 9, 30, false},     // no whole factor above 1
        {17, 5, 64, 24, picture_fit::fit, 6, 51, 4, 15, true},       // 3: 64 / 17 = 3.8, 24 / 5 = 4.8
        // -fill: covers the target, the middle cut out.
        {4000, 3000, 48, 48, picture_fit::fill, 0, 48, 0, 48, false},
        {96, 48, 48, 48, picture_fit::fill, 0, 48, 0, 48, false},
        {24, 12, 48, 48, picture_fit::fill, 0, 48, 0, 48, true},
        // -stretch: each side on its own.
        {100, 10, 48, 48, picture_fit::stretch, 0, 48, 0, 48, true},  // x reduced, y enlarged
        {7, 3, 32, 32, picture_fit::stretch, 0, 32, 0, 32, true},
    };
    for (const place_case& c : cases) {
        const picture_geometry g = picture_place(c.w, c.h, c.tw, c.th, c.fit);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " -" << fit_name(c.fit) << " into " << c.tw << "x" << c.th);
        EXPECT_EQ(g.x.offset, c.x_offset);
        EXPECT_EQ(g.x.count, c.x_count);
        EXPECT_EQ(g.y.offset, c.y_offset);
        EXPECT_EQ(g.y.count, c.y_count);
        EXPECT_EQ(g.y.nearest, c.nearest);
        // Every target pixel lies inside the picture.
        for (const picture_axis* a : {&g.x, &g.y}) {
            const uint64_t n = a == &g.x ? c.w : c.h;
            EXPECT_LE(a->start + static_cast<uint64_t>(a->count) * a->step, n * a->unit);
        }
    }
}

// -fill of a wide picture takes the middle: 96 x 48 into 48 x 48 keeps
// columns 24 to 71; 100 x 48 keeps 26 to 73; 97 x 48 cuts half a column
// at each side.
TEST(picture_place, FillCutsTheMiddle)
{
    struct cut_case {
        uint32_t w;
        double first;  // the first picture column shown, fractional
    };
    for (const cut_case c : {cut_case{96, 24}, {100, 26}, {97, 24.5}}) {
        const picture_axis a = picture_place(c.w, 48, 48, 48, picture_fit::fill).x;
        EXPECT_DOUBLE_EQ(double(a.start) / double(a.unit), c.first) << c.w;
        EXPECT_DOUBLE_EQ(double(a.step) / double(a.unit), 1.0) << c.w;
    }
    // A tall one, the middle rows.
    const picture_axis y = picture_place(30, 90, 48, 24, picture_fit::fill).y;
    EXPECT_DOUBLE_EQ(double(y.start) / double(y.unit), (90 - 24 * 30.0 / 48) / 2);
}

// Tall target pixels (twice as high as wide): -fit and -fill keep the
// aspect as seen, so a square picture on the 640 x 240 screen covers 480
// columns of its 240 rows (480 x 480 as seen), 80 columns of margin each
// side; -fill keeps the middle 360 of its 480 rows (1.5 picture rows a
// target row, 60 rows cut at the top and at the bottom); -stretch takes no
// heed.
TEST(picture_place, TallPixelsKeepTheAspectAsSeen)
{
    struct tall_case {
        uint32_t w, h;
        int tw, th;
        picture_fit fit;
        int x_offset, x_count, y_offset, y_count;
        double x_first, y_first;  // the first picture column and row shown, fractional
        double x_step, y_step;    // picture pixels a target pixel covers
    };
    const tall_case cases[] = {
        {480, 480, 640, 240, picture_fit::fit, 80, 480, 0, 240, 0, 0, 1, 2},
        {480, 480, 640, 240, picture_fit::fill, 0, 640, 0, 240, 0, 60, 0.75, 1.5},
        {480, 480, 640, 240, picture_fit::stretch, 0, 640, 0, 240, 0, 0, 0.75, 2},
        // 4:3 as seen fills the screen whole under either.
        {1280, 960, 640, 240, picture_fit::fit, 0, 640, 0, 240, 0, 0, 2, 4},
        {1280, 960, 640, 240, picture_fit::fill, 0, 640, 0, 240, 0, 0, 2, 4},
        // Wide: 1600 x 400 is 640 x 160 as seen, 80 rows, centred; -fill
        // keeps the middle 533 1/3 columns.
        {1600, 400, 640, 240, picture_fit::fit, 0, 640, 80, 80, 0, 0, 2.5, 5},
        // High: 1000 x 2000 is 240 x 480 as seen, 240 columns centred.
        {1000, 2000, 640, 240, picture_fit::fit, 200, 240, 0, 240, 0, 0, 1000.0 / 240, 2000.0 / 240},
        {1600, 400, 640, 240, picture_fit::fill, 0, 640, 0, 240, 1600.0 / 3, 0, 5.0 / 6, 5.0 / 3},
        // Smaller: the largest whole factor as seen (40 x 60: 8, 320 x 480
        // as seen; 100 x 95: 5, 475 rows as seen rounded to 238).
        {40, 60, 640, 240, picture_fit::fit, 160, 320, 0, 240, 0, 0, 1.0 / 8, 1.0 / 4},
        {100, 95, 640, 240, picture_fit::fit, 70, 500, 1, 238, 0, 0, 0.2, 95.0 / 238},
        {64, 24, 64, 24, picture_fit::fit, 0, 64, 6, 12, 0, 0, 1, 2},
    };
    for (const tall_case& c : cases) {
        const picture_geometry g = picture_place(c.w, c.h, c.tw, c.th, c.fit, 2);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " -" << fit_name(c.fit) << " tall into " << c.tw
                                        << "x" << c.th);
        EXPECT_EQ(g.x.offset, c.x_offset);
        EXPECT_EQ(g.x.count, c.x_count);
        EXPECT_EQ(g.y.offset, c.y_offset);
        EXPECT_EQ(g.y.count, c.y_count);
        EXPECT_DOUBLE_EQ(double(g.x.start) / double(g.x.unit), c.x_first);
        EXPECT_DOUBLE_EQ(double(g.y.start) / double(g.y.unit), c.y_first);
        EXPECT_DOUBLE_EQ(double(g.x.step) / double(g.x.unit), c.x_step);
        EXPECT_DOUBLE_EQ(double(g.y.step) / double(g.y.unit), c.y_step);
        for (const picture_axis* a : {&g.x, &g.y}) {
            const uint64_t n = a == &g.x ? c.w : c.h;
            EXPECT_LE(a->start + static_cast<uint64_t>(a->count) * a->step, n * a->unit);
        }
    }
}

// Over pictures of many shapes, with square and tall target pixels and
// every target size that a run takes (the vexa sizes and the screen):
// what shows the picture lies inside the target and inside the picture,
// and -fit keeps the aspect as seen to within the rounding of a pixel.
TEST(picture_place, EveryShapeLiesInsideTargetAndPicture)
{
    const int targets[][2] = {{48, 48}, {32, 32}, {64, 24}, {640, 240}, {1, 1}, {37, 5}};
    const uint32_t sides[] = {1, 2, 3, 7, 24, 47, 48, 49, 239, 240, 241, 480, 639, 640, 641, 1000, 4001};
    for (const auto& t : targets) {
        for (uint32_t w : sides) {
            for (uint32_t h : sides) {
                for (int aspect : {1, 2}) {
                    for (picture_fit fit : {picture_fit::fit, picture_fit::fill, picture_fit::stretch}) {
                        const picture_geometry g = picture_place(w, h, t[0], t[1], fit, aspect);
                        SCOPED_TRACE(testing::Message() << w << "x" << h << " -" << fit_name(fit) << " aspect " << aspect
                                                        << " into " << t[0] << "x" << t[1]);
                        ASSERT_GE(g.x.offset, 0);
                        ASSERT_GE(g.y.offset, 0);
                        ASSERT_GE(g.x.count, 1);
                        ASSERT_GE(g.y.count, 1);
                        ASSERT_LE(g.x.offset + g.x.count, t[0]);
                        ASSERT_LE(g.y.offset + g.y.count, t[1]);
                        ASSERT_LE(g.x.start + static_cast<uint64_t>(g.x.count) * g.x.step, w * g.x.unit);
                        ASSERT_LE(g.y.start + static_cast<uint64_t>(g.y.count) * g.y.step, h * g.y.unit);
                        if (fit == picture_fit::fit && g.x.count > 1 && g.y.count > 1) {
                            // Seen, the shown box is w : h, a side off by at
                            // most a rounded pixel: |cw h - ch aspect w| no
                            // more than a column's h or a row's aspect w.
                            const int64_t cw = g.x.count, ch = g.y.count;
                            const int64_t off = cw * int64_t(h) - ch * aspect * int64_t(w);
                            EXPECT_LE(off < 0 ? -off : off, std::max<int64_t>(h, int64_t(aspect) * w));
                        }
                    }
                }
            }
        }
    }
}

TEST(picture_reduction, LeavesFourReducedPixelsToATargetPixel)
{
    struct reduction_case {
        uint32_t w, h;
        picture_fit fit;
        int want;
    };
    const reduction_case cases[] = {
        {4000, 3000, picture_fit::fit, 8},  // 83 pixels a target pixel
        {1536, 1536, picture_fit::fit, 8},  // 32: exactly 4 at 1/8
        {1535, 1535, picture_fit::fit, 4},
        {768, 768, picture_fit::fit, 4},
        {384, 384, picture_fit::fit, 2},
        {383, 383, picture_fit::fit, 1},
        {48, 48, picture_fit::fit, 1},
        {4000, 100, picture_fit::stretch, 1},  // 100 rows onto 48: not 4 each
        {4000, 3000, picture_fit::fill, 8},
        {16, 16, picture_fit::fit, 1},
    };
    for (const reduction_case& c : cases)
        EXPECT_EQ(picture_reduction(picture_place(c.w, c.h, 48, 48, c.fit)), c.want) << c.w << "x" << c.h;
}

}  // namespace
