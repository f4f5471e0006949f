// The whole way through on pictures made in memory: exact at the target
// size, blocks and margins, the cut of -fill, -stretch, -r, the level maps.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "converters/heap_watch.h"
#include "picture.h"
#include "picture_geometry.h"
#include "vexa_levels.h"

namespace {

using pixel_fn = std::function<std::array<uint16_t, 4>(uint32_t x, uint32_t y)>;

std::array<uint16_t, 4> grey16(uint32_t grey8) { return {uint16_t(grey8 * 257), uint16_t(grey8 * 257), uint16_t(grey8 * 257), 65535}; }

std::array<uint16_t, 4> rgb8(uint32_t rgb)
{
    return {uint16_t((rgb >> 16 & 0xFF) * 257), uint16_t((rgb >> 8 & 0xFF) * 257), uint16_t((rgb & 0xFF) * 257), 65535};
}

// Runs the picture of w x h through, rows at the run's reduction taken at
// each reduced pixel's first picture pixel.
picture_status make(const picture_options& opt, uint32_t w, uint32_t h, const pixel_fn& px, vexa_image* img,
                    bool may_reduce = false)
{
    picture_run run(opt, w, h, may_reduce);
    std::vector<uint16_t> row(4 * static_cast<std::size_t>(run.row_width()));
    const auto d = static_cast<uint32_t>(run.reduction());
    for (uint32_t y = 0; y < run.rows(); ++y) {
        for (uint32_t x = 0; x < run.row_width(); ++x) {
            const std::array<uint16_t, 4> p = px(x * d, y * d);
            std::copy(p.begin(), p.end(), row.begin() + 4 * static_cast<std::ptrdiff_t>(x));
        }
        run.row(y, row.data());
    }
    *img = vexa_image{};
    return run.finish(img);
}

std::vector<int> levels_of(const vexa_image& img)
{
    std::vector<int> out;
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x)
            out.push_back(vexa_pixel(&img, x, y));
    }
    return out;
}

int random_level(uint32_t x, uint32_t y) { return static_cast<int>((x * 2654435761u ^ y * 40503u) >> 7) & 3; }

// A picture at the target size, drawn in the levels' greys, comes out
// exactly: every size, every dither, -fit, -fill and -stretch; with -r
// reversed.
TEST(picture_run, TargetSizeComesOutExactly)
{
    for (const vexa_size_row& size : vexa_size_table) {
        for (picture_dither how :
             {picture_dither::fs, picture_dither::atkinson, picture_dither::ordered, picture_dither::none}) {
            for (bool reverse : {false, true}) {
                picture_options opt;
                opt.width = size.width;
                opt.height = size.height;
                opt.dither = how;
                opt.reverse = reverse;
                opt.fit = reverse ? picture_fit::fill : picture_fit::stretch;
                vexa_image img;
                ASSERT_EQ(make(opt, uint32_t(size.width), uint32_t(size.height),
                               [](uint32_t x, uint32_t y) { return grey16(VEXA_GREY[random_level(x, y)]); }, &img),
                          picture_status::done);
                EXPECT_EQ(img.size, size.size);
                EXPECT_EQ(img.width, size.width);
                EXPECT_EQ(img.height, size.height);
                int wrong = 0;
                for (int y = 0; y < img.height; ++y) {
                    for (int x = 0; x < img.width; ++x) {
                        const int want = random_level(uint32_t(x), uint32_t(y));
                        wrong += vexa_pixel(&img, x, y) != (reverse ? 3 - want : want);
                    }
                }
                EXPECT_EQ(wrong, 0) << size.width << "x" << size.height << " dither " << int(how);
            }
        }
    }
}

// A 16 x 8 picture is enlarged to 48 x 24 in 3 x 3 blocks, centred with 12
// rows of margin above and below in the level of -bg (reversed by -r too).
TEST(picture_run, SmallPictureIsBlocksWithMargins)
{
    for (int bg : {0, 2}) {
        for (bool reverse : {false, true}) {
            picture_options opt;
            opt.background = bg;
            opt.reverse = reverse;
            vexa_image img;
            ASSERT_EQ(make(opt, 16, 8, [](uint32_t x, uint32_t y) { return grey16(VEXA_GREY[random_level(x, y)]); }, &img),
                      picture_status::done);
            for (int y = 0; y < 48; ++y) {
                for (int x = 0; x < 48; ++x) {
                    int want = y >= 12 && y < 36 ? random_level(uint32_t(x / 3), uint32_t((y - 12) / 3)) : bg;
                    if (reverse)
                        want = 3 - want;
                    ASSERT_EQ(vexa_pixel(&img, x, y), want) << x << "," << y << " bg " << bg;
                }
            }
        }
    }
}

// A black picture shows as level 3 where its geometry puts it and the
// margins are -bg's level all round, reversed by -r too: margins at the
// sides, above and below, both, none (-fill's cut), and edges that fall
// within a byte of four pixels.
TEST(picture_run, MarginsAllRoundAtAnyPixel)
{
    const struct {
        uint32_t w, h;
        int width, height;
        picture_fit fit;
    } cases[] = {
        {5, 48, 48, 48, picture_fit::fit},    {48, 5, 48, 48, picture_fit::fit},   {7, 3, 64, 24, picture_fit::fit},
        {3, 7, 64, 24, picture_fit::fit},     {1, 1, 32, 32, picture_fit::fit},    {13, 11, 48, 48, picture_fit::fit},
        {200, 10, 48, 48, picture_fit::fill}, {9, 9, 64, 24, picture_fit::stretch},
    };
    for (const auto& c : cases) {
        for (bool reverse : {false, true}) {
            picture_options opt;
            opt.width = c.width, opt.height = c.height;
            opt.fit = c.fit;
            opt.background = 1;
            opt.reverse = reverse;
            vexa_image img;
            ASSERT_EQ(make(opt, c.w, c.h, [](uint32_t, uint32_t) { return grey16(0); }, &img), picture_status::done);
            const picture_geometry g = picture_place(c.w, c.h, c.width, c.height, c.fit);
            ASSERT_EQ(img.width, c.width);
            ASSERT_EQ(img.height, c.height);
            int wrong = 0;
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    const bool shown =
                        x >= g.x.offset && x < g.x.offset + g.x.count && y >= g.y.offset && y < g.y.offset + g.y.count;
                    const int want = shown ? 3 : 1;
                    wrong += vexa_pixel(&img, x, y) != (reverse ? 3 - want : want);
                }
            }
            EXPECT_EQ(wrong, 0) << c.w << " x " << c.h << " on " << c.width << " x " << c.height << ", shown from "
                                << g.x.offset << "," << g.y.offset << (reverse ? ", -r" : "");
        }
    }
}

// -fill of a 96 x 48 picture shows its columns 24 to 71; -stretch of it
// takes the mean of each two columns (two levels' greys whose mean light is
// a third level's is not there to test, so: two equal columns).
TEST(picture_run, FillCutsAndStretchAverages)
{
    const auto column_level = [](uint32_t x, uint32_t y) { return random_level(x / 2, y); };
    picture_options opt;
    opt.fit = picture_fit::fill;
    vexa_image img;
    ASSERT_EQ(make(opt, 96, 48, [&](uint32_t x, uint32_t y) { return grey16(VEXA_GREY[column_level(x, y)]); }, &img),
              picture_status::done);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x)
            ASSERT_EQ(vexa_pixel(&img, x, y), column_level(uint32_t(x + 24), uint32_t(y))) << x << "," << y;
    }
    opt.fit = picture_fit::stretch;
    ASSERT_EQ(make(opt, 96, 48, [&](uint32_t x, uint32_t y) { return grey16(VEXA_GREY[column_level(x, y)]); }, &img),
              picture_status::done);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x)
            ASSERT_EQ(vexa_pixel(&img, x, y), column_level(uint32_t(2 * x), uint32_t(y))) << x << "," << y;
    }
}

// Grey of a colour by the luma weights; alpha over white.
TEST(picture_grey, LumaAndAlphaOverWhite)
{
    const uint16_t red[4] = {65535, 0, 0, 65535};
    EXPECT_EQ(picture_grey(red), (2126u * 65535 + 5000) / 10000);
    const uint16_t grey[4] = {1234, 1234, 1234, 65535};
    EXPECT_EQ(picture_grey(grey), 1234u);
    const uint16_t clear[4] = {0, 0, 0, 0};
    EXPECT_EQ(picture_grey(clear), 65535u);
    const uint16_t half[4] = {0, 0, 0, 32768};
    EXPECT_EQ(picture_grey(half), 32767u);
}

// -alpha:L lays alpha over level L's grey in place of white: a clear pixel
// is that grey, half alpha halfway to it, an opaque one untouched; L = 0 is
// white, as before.  The colour channels the same (rank and map).
TEST(picture_grey, AlphaOverTheLevelsGrey)
{
    struct alpha_case {
        int level;
        uint16_t rgba[4];
        uint32_t grey;
    };
    const alpha_case cases[] = {
        {0, {0, 0, 0, 0}, 65535},       {1, {0, 0, 0, 0}, 170 * 257},
        {3, {65535, 65535, 65535, 0}, 0}, {2, {0, 0, 0, 32768}, (85 * 257 * 32767u + 32767) / 65535},
        {2, {1234, 1234, 1234, 65535}, 1234},
    };
    for (const alpha_case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(picture_backdrop(c.level), VEXA_GREY[c.level] * 257u);
        EXPECT_EQ(picture_grey(c.rgba, picture_backdrop(c.level)), c.grey);
        EXPECT_EQ(picture_over(c.rgba, picture_backdrop(c.level))[1], c.grey);
    }
    const uint16_t half[4] = {0, 0, 0, 32768};
    EXPECT_EQ(picture_grey(half, picture_backdrop(0)), picture_grey(half));
}

// A clear picture with an opaque black square in it: under -alpha:L the
// clear part is level L (as the grey of that level dithers to itself), the
// square black, whichever way its rows come (RGBA, rank, map).
TEST(picture_run, ClearPixelsTakeTheAlphaLevel)
{
    const pixel_fn px = [](uint32_t x, uint32_t y) {
        return x >= 16 && x < 32 && y >= 16 && y < 32 ? std::array<uint16_t, 4>{0, 0, 0, 65535}
                                                       : std::array<uint16_t, 4>{65535, 0, 0, 0};
    };
    for (picture_levels levels : {picture_levels::grey, picture_levels::rank, picture_levels::map}) {
        for (int alpha = 0; alpha < 4; ++alpha) {
            picture_options opt;
            opt.alpha = alpha;
            opt.levels = levels;
            opt.map = {0xFFFFFF, 0xAAAAAA, 0x555555, 0x000000};
            vexa_image img;
            ASSERT_EQ(make(opt, 48, 48, px, &img), picture_status::done);
            for (int y = 0; y < 48; ++y) {
                for (int x = 0; x < 48; ++x) {
                    const bool in = x >= 16 && x < 32 && y >= 16 && y < 32;
                    // rank: two colours are levels 0 and 3, lightest first;
                    // one colour (alpha 3: both black) its nearest level.
                    int want = in ? 3 : alpha;
                    if (levels == picture_levels::rank && alpha != 3)
                        want = in ? 3 : 0;
                    ASSERT_EQ(vexa_pixel(&img, x, y), want)
                        << x << "," << y << " alpha " << alpha << " levels " << int(levels);
                }
            }
        }
    }
}

// The result at any size up to the screen's, as levels a byte a pixel: a
// picture in the levels' greys at the target size comes out exactly, and
// a vexa size's levels are the image finish packs.
TEST(picture_run, LevelsAtAnySize)
{
    struct size_case {
        int w, h;
    };
    for (const size_case c : {size_case{1, 1}, {37, 5}, {640, 240}, {48, 48}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        picture_options opt;
        opt.width = c.w;
        opt.height = c.h;
        opt.reverse = c.w == 37;
        picture_run run(opt, uint32_t(c.w), uint32_t(c.h), false);
        std::vector<uint16_t> row(4 * static_cast<std::size_t>(c.w));
        for (uint32_t y = 0; y < uint32_t(c.h); ++y) {
            for (uint32_t x = 0; x < uint32_t(c.w); ++x) {
                const std::array<uint16_t, 4> p = grey16(VEXA_GREY[random_level(x, y)]);
                std::copy(p.begin(), p.end(), row.begin() + 4 * static_cast<std::ptrdiff_t>(x));
            }
            run.row(y, row.data());
        }
        std::vector<uint8_t> levels;
        ASSERT_EQ(run.finish_levels(&levels), picture_status::done);
        ASSERT_EQ(levels.size(), static_cast<std::size_t>(c.w) * static_cast<std::size_t>(c.h));
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                const int want = random_level(uint32_t(x), uint32_t(y));
                ASSERT_EQ(levels[static_cast<std::size_t>(y * c.w + x)], opt.reverse ? 3 - want : want) << x << "," << y;
            }
        }
        vexa_image img{};
        ASSERT_EQ(run.finish(&img), picture_status::done);
        if (c.w == 48) {
            ASSERT_EQ(img.size, 576);
            for (int y = 0; y < c.h; ++y) {
                for (int x = 0; x < c.w; ++x)
                    ASSERT_EQ(vexa_pixel(&img, x, y), levels[static_cast<std::size_t>(y * c.w + x)]);
            }
        } else {
            EXPECT_EQ(img.size, -1);  // no vexa image of that size
        }
    }
}

// The typical LCD palette of four greens, lightest first, and its picture
// at the target size in those colours: -levels:rank gives each its level.
constexpr uint32_t GREENS[4] = {0x9bbc0f, 0x8bac0f, 0x306230, 0x0f380f};

TEST(picture_levels, RankGivesFourSimilarColoursFourLevels)
{
    picture_options opt;
    opt.levels = picture_levels::rank;
    vexa_image img;
    ASSERT_EQ(make(opt, 48, 48, [](uint32_t x, uint32_t y) { return rgb8(GREENS[random_level(x, y)]); }, &img),
              picture_status::done);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x)
            ASSERT_EQ(vexa_pixel(&img, x, y), random_level(uint32_t(x), uint32_t(y)));
    }
}

// Two and three colours spread over the levels; one colour its nearest.
TEST(picture_levels, RankSpreadsFewerColours)
{
    struct rank_case {
        std::vector<uint32_t> colours;  // lightest first
        std::vector<int> levels;
    };
    const rank_case cases[] = {
        {{0x9bbc0f, 0x0f380f}, {0, 3}},
        {{0xffffff, 0xa0a0a0, 0x000000}, {0, 1, 3}},  // the middle grey 160 nearer 170
        {{0xffffff, 0x606060, 0x000000}, {0, 2, 3}},  // 96 nearer 85
        {{0x8bac0f, 0x306230}, {0, 3}},
        {{0x808080}, {1}},  // 128: nearest level 1 (170)
        {{0x202020}, {3}},
        // Equal luma: the larger RGB value counts as lighter.
        {{0x808080, 0x7f8080 + 0}, {0, 3}},
    };
    for (const rank_case& c : cases) {
        picture_options opt;
        opt.levels = picture_levels::rank;
        vexa_image img;
        const auto n = static_cast<uint32_t>(c.colours.size());
        // Drawn in reverse order, so that the order of first sight is not the rank.
        ASSERT_EQ(make(opt, 48, 48, [&](uint32_t x, uint32_t) { return rgb8(c.colours[n - 1 - x % n]); }, &img),
                  picture_status::done);
        for (uint32_t x = 0; x < 48; ++x)
            ASSERT_EQ(vexa_pixel(&img, int(x), 5), c.levels[n - 1 - x % n]) << "colour " << std::hex << c.colours[n - 1 - x % n];
    }
}

TEST(picture_levels, RankTiesGoByRgbValue)
{
    // 0x00ff00 and 0x00fe02 differ; equal luma needs equal weights: take two
    // colours whose 16-bit luma rounds equal, the larger value first.
    const uint16_t a[4] = {1, 0, 0, 65535}, b[4] = {0, 0, 1, 65535};
    ASSERT_EQ(picture_grey(a), picture_grey(b));
    picture_options opt;
    opt.levels = picture_levels::rank;
    picture_run run(opt, 2, 1, false);
    const uint16_t row[8] = {b[0], b[1], b[2], b[3], a[0], a[1], a[2], a[3]};
    run.row(0, row);
    vexa_image img{};
    ASSERT_EQ(run.finish(&img), picture_status::done);
    // Enlarged in 24 x 24 blocks: a (the larger value, red) is level 0.
    EXPECT_EQ(vexa_pixel(&img, 0, 20), 3);   // b
    EXPECT_EQ(vexa_pixel(&img, 47, 20), 0);  // a
}

TEST(picture_levels, RankRefusesAFifthColour)
{
    picture_options opt;
    opt.levels = picture_levels::rank;
    vexa_image img;
    EXPECT_EQ(make(opt, 48, 48, [](uint32_t x, uint32_t) { return grey16(x % 5 * 50); }, &img),
              picture_status::too_many_colours);
    EXPECT_EQ(make(opt, 48, 48, [](uint32_t x, uint32_t) { return grey16(x % 4 * 50); }, &img), picture_status::done);
}

// -map: every pixel to the nearest of the four colours, first of equals.
TEST(picture_levels, MapTakesTheNearestColour)
{
    picture_options opt;
    opt.levels = picture_levels::map;
    opt.map = {0x9bbc0f, 0x8bac0f, 0x306230, 0x0f380f};
    struct map_case {
        uint32_t rgb;
        int level;
    };
    const map_case cases[] = {{0x9bbc0f, 0}, {0x8bac0f, 1}, {0x306230, 2}, {0x0f380f, 3}, {0xffffff, 0},
                              {0x000000, 3}, {0x93b40f, 0},   // halfway between 0 and 1: the first
                              {0x92b30f, 1}};
    for (const map_case& c : cases) {
        vexa_image img;
        ASSERT_EQ(make(opt, 48, 48, [&](uint32_t, uint32_t) { return rgb8(c.rgb); }, &img), picture_status::done);
        EXPECT_EQ(levels_of(img), std::vector<int>(48 * 48, c.level)) << std::hex << c.rgb;
    }
}

// A JPEG-sized picture read reduced gives nearly what the full one gives:
// here a flat grey, exactly.
TEST(picture_run, ReducedRowsMakeTheSamePicture)
{
    picture_options opt;
    vexa_image full, reduced;
    const pixel_fn flat = [](uint32_t, uint32_t) { return grey16(200); };
    ASSERT_EQ(make(opt, 2000, 1500, flat, &full, false), picture_status::done);
    picture_run run(opt, 2000, 1500, true);
    EXPECT_EQ(run.reduction(), 8);
    EXPECT_EQ(run.row_width(), 250u);
    ASSERT_EQ(make(opt, 2000, 1500, flat, &reduced, true), picture_status::done);
    EXPECT_EQ(levels_of(full), levels_of(reduced));
}

// A run holds what its target needs, never a row of the picture: set up
// for one 2^24 pixels wide and given its one row in pieces, it holds a few
// KB, whichever way its colours become levels.
TEST(picture_run, HoldsNoRowOfAWidePicture)
{
    constexpr uint32_t W = 1u << 24;
    const std::array<uint16_t, 4> grey = grey16(VEXA_GREY[2]);
    std::vector<uint16_t> piece;
    for (int i = 0; i < 4096; ++i)
        piece.insert(piece.end(), grey.begin(), grey.end());
    for (picture_levels levels : {picture_levels::grey, picture_levels::rank}) {
        picture_options opt;
        opt.levels = levels;
        opt.dither = picture_dither::none;
        vexa_image img{};
        std::size_t peak = 0;
        {
            const heap_watch watch;
            picture_run run(opt, W, 1, false);
            ASSERT_EQ(run.row_width(), W);
            for (uint32_t x = 0; x < W; x += 4096)
                run.pixels(0, x, 4096, piece.data());
            ASSERT_EQ(run.finish(&img), picture_status::done);
            peak = watch.peak();
        }
        EXPECT_LT(peak, std::size_t{64} << 10) << "levels " << int(levels);
        // The one row, 48 target pixels wide and one high, in the middle.
        EXPECT_EQ(vexa_pixel(&img, 20, 23), 2) << "levels " << int(levels);
        EXPECT_EQ(vexa_pixel(&img, 20, 24), 0) << "levels " << int(levels);
    }
}

// Rows of light kept from the pixels (picture_linear_of_grey of
// picture_grey) make what the pixels make, at every size and fit, reduced
// or not: a photo's light summed for a new size without its pixels.
TEST(picture_run, LightRowsMakeWhatThePixelsMake)
{
    const pixel_fn px = [](uint32_t x, uint32_t y) {
        return std::array<uint16_t, 4>{uint16_t(x * 613 + y * 97), uint16_t(y * 1031 ^ x * 7), uint16_t(x * y * 13),
                                       uint16_t(65535 - (x + y) % 3 * 20000)};
    };
    struct light_case {
        int width, height;
        picture_fit fit;
        uint32_t w, h;
        bool may_reduce;
    };
    const light_case cases[] = {
        {48, 48, picture_fit::fit, 301, 203, false},    {32, 32, picture_fit::fill, 301, 203, false},
        {64, 24, picture_fit::stretch, 301, 203, false}, {64, 24, picture_fit::fit, 7, 5, false},
        {48, 48, picture_fit::fill, 1000, 3, false},     {32, 32, picture_fit::fit, 2000, 1500, true},
    };
    for (const light_case& c : cases) {
        picture_options opt;
        opt.width = c.width;
        opt.height = c.height;
        opt.fit = c.fit;
        picture_run run(opt, c.w, c.h, c.may_reduce);
        const auto d = static_cast<uint32_t>(run.reduction());
        std::vector<uint32_t> light;
        for (uint32_t y = 0; y < run.rows(); ++y) {
            for (uint32_t x = 0; x < run.row_width(); ++x)
                light.push_back(picture_linear_of_grey(picture_grey(px(x * d, y * d).data())));
        }
        run.light_rows(0, run.rows(), light.data());
        vexa_image from_light{}, from_pixels{};
        ASSERT_EQ(run.finish(&from_light), picture_status::done);
        ASSERT_EQ(make(opt, c.w, c.h, px, &from_pixels, c.may_reduce), picture_status::done);
        EXPECT_EQ(levels_of(from_light), levels_of(from_pixels)) << c.width << "x" << c.height << " of " << c.w << "x" << c.h;
    }
}

// One run finished under every option after the sums gives what a fresh run
// under those options gives, again and again in any order, whichever way
// its colours become levels.
TEST(picture_run, FinishedAgainUnderOptionsAfterTheSums)
{
    const std::array<uint32_t, 4> four = {0xffffff, 0xaa3c3c, 0x1e5aaa, 0x000000};
    const pixel_fn px = [&](uint32_t x, uint32_t y) { return rgb8(four[((x / 7) + (y / 5) * 3 + x * y % 5) % 4]); };
    struct later {
        picture_dither dither;
        bool normalise;
        int gamma_milli, background;
        bool reverse;
    };
    const later changes[] = {{picture_dither::fs, false, 1000, 0, false},      {picture_dither::ordered, true, 1000, 0, false},
                             {picture_dither::none, false, 1800, 3, true},     {picture_dither::atkinson, true, 450, 2, false},
                             {picture_dither::fs, false, 1000, 0, false}};
    for (picture_levels levels : {picture_levels::grey, picture_levels::rank, picture_levels::map}) {
        picture_options first;
        first.width = 64;
        first.height = 24;  // the picture fits with margins above and below
        first.levels = levels;
        first.map = {0xf0f0f0, 0x9bbc0f, 0x306230, 0x101010};
        picture_run run(first, 301, 203, false);
        std::vector<uint16_t> row(4 * 301);
        for (uint32_t y = 0; y < 203; ++y) {
            for (uint32_t x = 0; x < 301; ++x) {
                const std::array<uint16_t, 4> p = px(x, y);
                std::copy(p.begin(), p.end(), row.begin() + 4 * static_cast<std::ptrdiff_t>(x));
            }
            run.row(y, row.data());
        }
        for (const later& c : changes) {
            picture_options opt = first;
            opt.dither = c.dither;
            opt.normalise = c.normalise;
            opt.gamma_milli = c.gamma_milli;
            opt.background = c.background;
            opt.reverse = c.reverse;
            ASSERT_TRUE(picture_same_sums(first, opt));
            vexa_image kept{}, fresh{};
            ASSERT_EQ(run.finish(opt, &kept), picture_status::done);
            ASSERT_EQ(make(opt, 301, 203, px, &fresh), picture_status::done);
            EXPECT_EQ(levels_of(kept), levels_of(fresh))
                << "levels " << int(levels) << ", dither " << int(c.dither) << ", gamma " << c.gamma_milli;
        }
    }
}

// The options that change the sums: size, fit, orientation, levels, and the map's
// colours for a map alone.
TEST(picture_run, SameSumsOnlyForTheSameSizeFitAndLevels)
{
    picture_options grey, map;
    map.levels = picture_levels::map;
    map.map = {0xffffff, 0xaaaaaa, 0x555555, 0x000000};
    struct sums_case {
        const char* what;
        picture_options a, b;
        bool same;
    };
    const auto with = [](picture_options o, auto change) { change(o); return o; };
    const sums_case cases[] = {
        {"another size", grey, with(grey, [](picture_options& o) { o.width = o.height = 32; }), false},
        {"another height", with(grey, [](picture_options& o) { o.width = 64; o.height = 24; }),
         with(grey, [](picture_options& o) { o.width = 64; o.height = 48; }), false},
        {"another fit", grey, with(grey, [](picture_options& o) { o.fit = picture_fit::fill; }), false},
        {"another orientation", with(grey, [](picture_options& o) { o.orientation = 1; }),
         with(grey, [](picture_options& o) { o.orientation = 6; }), false},
        {"rank", grey, with(grey, [](picture_options& o) { o.levels = picture_levels::rank; }), false},
        {"a map", grey, map, false},
        {"another frame", grey, with(grey, [](picture_options& o) { o.frame = 2; }), false},
        {"another map", map, with(map, [](picture_options& o) { o.map[2] = 0x306230; }), false},
        {"map colours of grey", grey, with(grey, [](picture_options& o) { o.map[2] = 0x306230; }), true},
        {"the tone and dither", map, with(map, [](picture_options& o) {
             o.dither = picture_dither::none;
             o.normalise = true;
             o.gamma_milli = 2000;
         }), true},
        {"margins and -r", grey, with(grey, [](picture_options& o) { o.background = 3; o.reverse = true; }), true},
        {"tall pixels", grey, with(grey, [](picture_options& o) { o.tall = true; }), false},
        {"alpha over another grey", map, with(map, [](picture_options& o) { o.alpha = 2; }), false},
    };
    for (const sums_case& c : cases) {
        EXPECT_EQ(picture_same_sums(c.a, c.b), c.same) << c.what;
        EXPECT_EQ(picture_same_sums(c.b, c.a), c.same) << c.what;
    }
}

}  // namespace
