// A run turned by an EXIF orientation against the turned picture itself:
// the stored rows, as they come, must make exactly the image that the
// picture turned beforehand makes as it is, under every orientation, size,
// fit, way of handing the rows in, level map and reduction.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "converters/heap_watch.h"
#include "picture.h"
#include "vexa_levels.h"

namespace {

// A picture of 0xRRGGBB pixels, rows after rows.
struct picture {
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t at(uint32_t x, uint32_t y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

// The picture as orientation o shows it, by the orientations' own words:
// 2 mirrored left to right, 3 turned half round, 4 mirrored top to bottom,
// 5 mirrored along the diagonal from the top left, 6 turned a quarter
// clockwise, 7 mirrored along the other diagonal, 8 turned a quarter
// anticlockwise.
picture shown(const picture& p, int o)
{
    const bool across = o >= 5;
    picture out;
    out.w = across ? p.h : p.w;
    out.h = across ? p.w : p.h;
    const uint32_t W = p.w, H = p.h;
    for (uint32_t y = 0; y < out.h; ++y) {
        for (uint32_t x = 0; x < out.w; ++x) {
            uint32_t sx = x, sy = y;
            switch (o) {
            case 2: sx = W - 1 - x; break;
            case 3: sx = W - 1 - x, sy = H - 1 - y; break;
            case 4: sy = H - 1 - y; break;
            case 5: sx = y, sy = x; break;
            case 6: sx = y, sy = H - 1 - x; break;
            case 7: sx = W - 1 - y, sy = H - 1 - x; break;
            case 8: sx = W - 1 - y, sy = x; break;
            default: break;
            }
            out.px.push_back(p.at(sx, sy));
        }
    }
    return out;
}

picture random_picture(uint32_t w, uint32_t h, uint32_t seed, bool four_colours)
{
    static const uint32_t FOUR[4] = {0xf4f4f4, 0x9bbc0f, 0x306230, 0x0f380f};
    std::mt19937 rng(seed);
    picture p{w, h, {}};
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i)
        p.px.push_back(four_colours ? FOUR[rng() % 4] : rng() & 0xFFFFFF);
    return p;
}

std::array<uint16_t, 4> rgba_of(uint32_t rgb)
{
    return {uint16_t((rgb >> 16 & 0xFF) * 257), uint16_t((rgb >> 8 & 0xFF) * 257), uint16_t((rgb & 0xFF) * 257), 65535};
}

// How the rows are handed in.
enum class path { row, rows, stored, spaced };

std::vector<uint16_t> rgba_row(const picture& p, uint32_t y, uint32_t count = 1)
{
    std::vector<uint16_t> out;
    for (uint32_t i = 0; i < count; ++i) {
        for (uint32_t x = 0; x < p.w; ++x) {
            const std::array<uint16_t, 4> c = rgba_of(p.at(x, y + i));
            out.insert(out.end(), c.begin(), c.end());
        }
    }
    return out;
}

// The picture (already at the run's reduction: one pixel a reduced pixel)
// into the run the way given; a stored picture is 8-bit RGB.
void feed(picture_run& run, const picture& p, path how)
{
    ASSERT_EQ(run.row_width(), p.w);
    ASSERT_EQ(run.rows(), p.h);
    const auto stored = [&](uint32_t x, uint32_t y, std::vector<uint8_t>* out) {
        const uint32_t c = p.at(x, y);
        out->insert(out->end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    };
    picture_stored_format f;
    f.colour = picture_colour::rgb;
    f.depth = 8;
    switch (how) {
    case path::row:
        for (uint32_t y = 0; y < p.h; ++y)
            run.row(y, rgba_row(p, y).data());
        break;
    case path::rows: {
        const uint32_t batch = std::max<uint32_t>(1, std::min<uint32_t>(5, picture_run::PIECE / p.w));
        for (uint32_t y = 0; y < p.h; y += batch) {
            const uint32_t n = std::min(batch, p.h - y);
            run.rows(y, n, rgba_row(p, y, n).data());
        }
        break;
    }
    case path::stored: {
        run.stored_format(f);
        for (uint32_t y = 0; y < p.h; y += 3) {
            const uint32_t n = std::min<uint32_t>(3, p.h - y);
            std::vector<uint8_t> rows;
            for (uint32_t i = 0; i < n; ++i)
                for (uint32_t x = 0; x < p.w; ++x)
                    stored(x, y + i, &rows);
            run.stored_rows(y, n, rows.data(), 3 * static_cast<std::size_t>(p.w));
        }
        break;
    }
    case path::spaced: {  // the seven passes of an interlaced picture
        static const uint32_t X0[7] = {0, 4, 0, 2, 0, 1, 0}, DX[7] = {8, 8, 4, 4, 2, 2, 1};
        static const uint32_t Y0[7] = {0, 0, 4, 0, 2, 0, 1}, DY[7] = {8, 8, 8, 4, 4, 2, 2};
        run.stored_format(f);
        for (int k = 0; k < 7; ++k) {
            for (uint32_t y = Y0[k]; y < p.h; y += DY[k]) {
                std::vector<uint8_t> row;
                uint32_t n = 0;
                for (uint32_t x = X0[k]; x < p.w; x += DX[k], ++n)
                    stored(x, y, &row);
                if (n > 0)
                    run.stored_spaced(y, X0[k], DX[k], n, row.data());
            }
        }
        break;
    }
    }
}

std::vector<uint8_t> bytes_of(const vexa_image& img)
{
    return std::vector<uint8_t>(img.pixels, img.pixels + img.width * img.height / 4);
}

struct turn_case {
    const char* what;
    uint32_t w, h;  // as stored
    int tw, th;
    picture_fit fit;
    picture_levels levels;
    path how;
};

// Every orientation of each case: the turned run of the stored picture and
// the plain run of the turned picture make the same bytes.
TEST(picture_orientation, TurnedRowsMakeTheTurnedPicture)
{
    const turn_case cases[] = {
        {"scaled down, wide", 131, 77, 48, 48, picture_fit::fit, picture_levels::grey, path::row},
        {"scaled down, tall, onto 64x24", 61, 150, 64, 24, picture_fit::fit, picture_levels::grey, path::row},
        {"cut by -fill", 97, 41, 64, 24, picture_fit::fill, picture_levels::grey, path::row},
        {"cut by -fill, tall", 29, 83, 32, 32, picture_fit::fill, picture_levels::grey, path::rows},
        {"stretched", 90, 35, 64, 24, picture_fit::stretch, picture_levels::grey, path::row},
        {"enlarged in blocks", 7, 3, 48, 48, picture_fit::fit, picture_levels::grey, path::row},
        // 32 onto 48: a target pixel's centre on the edge between two picture
        // pixels every third pixel.
        {"enlarged by -stretch, centres on pixel edges", 32, 16, 48, 48, picture_fit::stretch, picture_levels::grey,
         path::row},
        {"one pixel high", 300, 1, 48, 48, picture_fit::fit, picture_levels::grey, path::row},
        {"narrow rows many at a time", 12, 301, 48, 48, picture_fit::fit, picture_levels::grey, path::rows},
        {"rows as stored", 203, 119, 64, 24, picture_fit::fill, picture_levels::grey, path::stored},
        {"narrow rows as stored", 20, 111, 48, 48, picture_fit::fit, picture_levels::grey, path::stored},
        {"interlaced passes", 157, 93, 48, 48, picture_fit::fit, picture_levels::grey, path::spaced},
        {"interlaced passes, stretched", 45, 71, 64, 24, picture_fit::stretch, picture_levels::grey, path::spaced},
        {"rank", 111, 70, 48, 48, picture_fit::fit, picture_levels::rank, path::row},
        {"map", 70, 111, 64, 24, picture_fit::fill, picture_levels::map, path::row},
        {"map, narrow rows", 9, 140, 32, 32, picture_fit::stretch, picture_levels::map, path::rows},
    };
    uint32_t seed = 1;
    for (const turn_case& c : cases) {
        const picture stored = random_picture(c.w, c.h, seed++, c.levels != picture_levels::grey);
        for (int o = 1; o <= 8; ++o) {
            picture_options opt;
            opt.width = c.tw;
            opt.height = c.th;
            opt.fit = c.fit;
            opt.levels = c.levels;
            opt.map = {0xffffff, 0xa0c020, 0x306230, 0x000000};
            picture_options plain = opt;
            plain.orientation = 1;
            opt.orientation = o;

            picture_run turned(opt, c.w, c.h, false);
            feed(turned, stored, c.how);
            picture_run reference(plain, o >= 5 ? c.h : c.w, o >= 5 ? c.w : c.h, false);
            feed(reference, shown(stored, o), path::row);
            vexa_image a{}, b{};
            ASSERT_EQ(turned.finish(&a), picture_status::done) << c.what << ", orientation " << o;
            ASSERT_EQ(reference.finish(&b), picture_status::done) << c.what << ", orientation " << o;
            EXPECT_EQ(bytes_of(a), bytes_of(b)) << c.what << ", orientation " << o;
        }
    }
}

// A picture whose rows the decoder reduces (a JPEG's DCT scaling): the
// reduction is chosen by the picture as shown (a long, low one turned on
// its side reduces as the tall picture does), and the reduced rows, turned,
// make what the turned reduced rows make.  The sides are whole reduced
// pixels, so that the reduced grid is the same seen from either end.
TEST(picture_orientation, ReductionGoesByThePictureAsShown)
{
    struct reduced_case {
        uint32_t w, h;
        int tw, th;
        picture_fit fit;
    };
    const reduced_case cases[] = {
        {1600, 800, 48, 48, picture_fit::fit},
        {1024, 256, 64, 24, picture_fit::fill},
        {2048, 400, 64, 24, picture_fit::fit},
    };
    // The last as stored reduces by 4 (13 target rows over its 400), on
    // its side by 8 (5 target columns over its 400).
    picture_options wide;
    wide.width = 64;
    wide.height = 24;
    EXPECT_EQ(picture_run(wide, 2048, 400, true).reduction(), 4);
    wide.orientation = 6;
    EXPECT_EQ(picture_run(wide, 2048, 400, true).reduction(), 8);
    for (const reduced_case& c : cases) {
        for (int o = 1; o <= 8; ++o) {
            picture_options opt;
            opt.width = c.tw;
            opt.height = c.th;
            opt.fit = c.fit;
            picture_options plain = opt;
            plain.orientation = 1;
            opt.orientation = o;
            picture_run turned(opt, c.w, c.h, true);
            picture_run reference(plain, o >= 5 ? c.h : c.w, o >= 5 ? c.w : c.h, true);
            ASSERT_EQ(turned.reduction(), reference.reduction()) << "orientation " << o;
            const auto r = static_cast<uint32_t>(turned.reduction());
            const picture small = random_picture(c.w / r, c.h / r, 7u + static_cast<uint32_t>(o), false);
            feed(turned, small, path::row);
            feed(reference, shown(small, o), path::row);
            vexa_image a{}, b{};
            ASSERT_EQ(turned.finish(&a), picture_status::done);
            ASSERT_EQ(reference.finish(&b), picture_status::done);
            EXPECT_EQ(bytes_of(a), bytes_of(b)) << c.w << "x" << c.h << ", orientation " << o;
        }
    }
}

// Turned on its side, a picture 2^24 pixels wide and one high stands as one
// column: the run still holds a few KB, nothing of its row, and the row
// lands in the column (its first pixel at the top for 6, at the bottom for
// 8).
TEST(picture_orientation, TurnedRunHoldsNoRow)
{
    constexpr uint32_t W = 1u << 24;
    std::vector<uint16_t> dark, light;
    for (int i = 0; i < 4096; ++i) {
        const std::array<uint16_t, 4> d = rgba_of(0), l = rgba_of(0xffffff);
        dark.insert(dark.end(), d.begin(), d.end());
        light.insert(light.end(), l.begin(), l.end());
    }
    for (int o : {6, 8}) {
        picture_options opt;
        opt.orientation = o;
        opt.dither = picture_dither::none;
        opt.background = 1;
        vexa_image img{};
        std::size_t peak = 0;
        {
            const heap_watch watch;
            picture_run run(opt, W, 1, false);
            // The row's first half dark, its second light.
            for (uint32_t x = 0; x < W; x += 4096)
                run.pixels(0, x, 4096, x < W / 2 ? dark.data() : light.data());
            ASSERT_EQ(run.finish(&img), picture_status::done);
            peak = watch.peak();
        }
        EXPECT_LT(peak, std::size_t{64} << 10) << "orientation " << o;
        // One target column (23) of 48 x 48.
        const int top = vexa_pixel(&img, 23, 2), bottom = vexa_pixel(&img, 23, 45);
        EXPECT_EQ(top, o == 6 ? 3 : 0) << "orientation " << o;
        EXPECT_EQ(bottom, o == 6 ? 0 : 3) << "orientation " << o;
        EXPECT_EQ(vexa_pixel(&img, 22, 2), 1) << "the margin, orientation " << o;
        EXPECT_EQ(vexa_pixel(&img, 24, 2), 1) << "the margin, orientation " << o;
    }
}

}  // namespace
