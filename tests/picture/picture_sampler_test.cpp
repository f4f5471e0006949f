// The streaming area mean against its definition (picture_reference.h), and
// the weights of a few small cases worked by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "picture_reference.h"
#include "picture_sampler.h"

namespace {

std::vector<uint32_t> random_values(std::size_t n, uint32_t seed, uint32_t top)
{
    std::mt19937 rng(seed);
    std::vector<uint32_t> v(n);
    for (uint32_t& x : v)
        x = rng() % (top + 1);
    return v;
}

// The sums of the rows added one at a time, or (batch > 0) batch rows a
// call through add_rows.
std::vector<uint64_t> sampled(const picture_geometry& g, uint32_t w, uint32_t h, int reduction,
                              const std::vector<uint32_t>& values, uint32_t batch = 0)
{
    picture_sampler s(g, w, h, reduction, 1);
    for (uint32_t y = 0; y < s.rows(); y += batch == 0 ? 1 : batch) {
        if (batch == 0)
            s.add_row(y, &values[static_cast<std::size_t>(y) * s.row_width()]);
        else
            s.add_rows(y, std::min(batch, s.rows() - y), &values[static_cast<std::size_t>(y) * s.row_width()]);
    }
    std::vector<uint64_t> sums;
    for (int y = 0; y < g.y.count; ++y) {
        for (int x = 0; x < g.x.count; ++x)
            sums.push_back(s.sum(0, x, y));
    }
    return sums;
}

// The sums of the rows added as an interlaced picture's seven passes hold
// them (Adam7), pass by pass, each row of a pass in pieces of at most piece
// pixels.
std::vector<uint64_t> sampled_by_passes(const picture_geometry& g, uint32_t w, uint32_t h,
                                        const std::vector<uint32_t>& values, uint32_t piece)
{
    static const uint32_t X0[7] = {0, 4, 0, 2, 0, 1, 0}, DX[7] = {8, 8, 4, 4, 2, 2, 1};
    static const uint32_t Y0[7] = {0, 0, 4, 0, 2, 0, 1}, DY[7] = {8, 8, 8, 4, 4, 2, 2};
    picture_sampler s(g, w, h, 1, 1);
    std::vector<uint32_t> row;
    for (int p = 0; p < 7; ++p) {
        for (uint32_t y = Y0[p]; y < h; y += DY[p]) {
            row.clear();
            for (uint32_t x = X0[p]; x < w; x += DX[p])
                row.push_back(values[static_cast<std::size_t>(y) * w + x]);
            const auto n = static_cast<uint32_t>(row.size());
            for (uint32_t k = 0; k < n; k += piece)
                s.add_spaced(y, X0[p], DX[p], k, std::min(piece, n - k), n, row.data() + k);
        }
    }
    std::vector<uint64_t> sums;
    for (int y = 0; y < g.y.count; ++y) {
        for (int x = 0; x < g.x.count; ++x)
            sums.push_back(s.sum(0, x, y));
    }
    return sums;
}

// The pixels of an interlaced picture's passes, added as they come (rows
// out of order, spaced across), give the sums of its rows: every pixel
// once with its own weight, whether the picture is smaller than the
// target, far larger, or a pass has no pixels.
TEST(picture_sampler, PassesOfAnInterlacedPictureAddUpAsItsRows)
{
    const uint32_t sizes[][2] = {{1, 1}, {3, 2}, {5, 9}, {48, 48}, {97, 61}, {300, 250}, {1, 300}, {301, 1}};
    uint32_t seed = 300;
    for (const auto& size : sizes) {
        for (picture_fit fit : {picture_fit::fit, picture_fit::fill, picture_fit::stretch}) {
            const uint32_t w = size[0], h = size[1];
            const picture_geometry g = picture_place(w, h, 48, 48, fit);
            const std::vector<uint32_t> values = random_values(std::size_t(w) * h, seed++, 1u << 24);
            const std::vector<uint64_t> by_rows = sampled(g, w, h, 1, values);
            for (uint32_t piece : {1u, 3u, 4096u})
                ASSERT_EQ(sampled_by_passes(g, w, h, values, piece), by_rows)
                    << w << "x" << h << " fit " << int(fit) << ", pieces of " << piece;
        }
    }
}

// Sizes about the target's, every way of placing, every reduction.
TEST(picture_sampler, IsTheAreaMeanOfItsDefinition)
{
    const uint32_t sizes[][2] = {{48, 48}, {1, 1}, {7, 200}, {200, 7}, {97, 61}, {13, 48}, {300, 250}, {49, 47}};
    uint32_t seed = 1;
    for (const auto& size : sizes) {
        for (picture_fit fit : {picture_fit::fit, picture_fit::fill, picture_fit::stretch}) {
            for (int reduction : {1, 2, 8}) {
                for (const auto& target : {std::pair{48, 48}, std::pair{64, 24}}) {
                    const uint32_t w = size[0], h = size[1];
                    const picture_geometry g = picture_place(w, h, target.first, target.second, fit);
                    const uint32_t rw = (w + reduction - 1) / reduction, rh = (h + reduction - 1) / reduction;
                    const std::vector<uint32_t> values = random_values(std::size_t(rw) * rh, seed++, 1u << 24);
                    ASSERT_EQ(sampled(g, w, h, reduction, values), reference_sums(g, w, h, reduction, values))
                        << w << "x" << h << " fit " << int(fit) << " reduction " << reduction << " into "
                        << target.first << "x" << target.second;
                }
            }
        }
    }
}

// Turned by each EXIF orientation, the stored rows as they come make the
// area mean of the turned picture's definition: every placement, and the
// reductions with sides that are no whole number of reduced pixels (whose
// short last pixel is then at the shown picture's first edge), through
// whole rows and rows many at a time.
TEST(picture_sampler, TurnedRowsAreTheAreaMeanOfTheTurnedPicture)
{
    const uint32_t sizes[][2] = {{97, 61}, {7, 200}, {13, 5}, {300, 250}, {32, 16}};
    uint32_t seed = 50;
    for (const auto& size : sizes) {
        for (picture_fit fit : {picture_fit::fit, picture_fit::fill, picture_fit::stretch}) {
            for (int reduction : {1, 8}) {
                for (int o = 1; o <= 8; ++o) {
                    const uint32_t w = size[0], h = size[1];
                    const uint32_t sw = o >= 5 ? h : w, sh = o >= 5 ? w : h;  // as shown
                    const picture_geometry g = picture_place(sw, sh, 48, 48, fit);
                    const uint32_t rw = (w + reduction - 1) / reduction, rh = (h + reduction - 1) / reduction;
                    const std::vector<uint32_t> values = random_values(std::size_t(rw) * rh, seed++, 1u << 24);
                    const std::vector<uint64_t> want = reference_turned_sums(g, w, h, reduction, o, values);
                    for (uint32_t batch : {0u, 4u}) {
                        picture_sampler s(g, w, h, reduction, 1, o);
                        for (uint32_t y = 0; y < s.rows(); y += batch == 0 ? 1 : batch) {
                            const uint32_t* row = &values[static_cast<std::size_t>(y) * rw];
                            if (batch == 0)
                                s.add_row(y, row);
                            else
                                s.add_rows(y, std::min(batch, s.rows() - y), row);
                        }
                        std::vector<uint64_t> got;
                        for (int y = 0; y < g.y.count; ++y)
                            for (int x = 0; x < g.x.count; ++x)
                                got.push_back(s.sum(0, x, y));
                        ASSERT_EQ(got, want) << w << "x" << h << " fit " << int(fit) << " reduction " << reduction
                                             << " orientation " << o << " batch " << batch;
                    }
                }
            }
        }
    }
}

// Rows added many at a time (the runs of rows that weigh the same summed
// first) give the sums of rows added one by one: narrow and tall pictures,
// runs that begin and end at target rows' edges or across them.
TEST(picture_sampler, RowsAddedManyAtATimeAddUpTheSame)
{
    const uint32_t sizes[][2] = {{1, 5000}, {3, 997}, {2, 48}, {1, 1}, {5, 49}, {7, 200}, {40, 100}};
    uint32_t seed = 100;
    for (const auto& size : sizes) {
        for (picture_fit fit : {picture_fit::fit, picture_fit::fill, picture_fit::stretch}) {
            const uint32_t w = size[0], h = size[1];
            const picture_geometry g = picture_place(w, h, 48, 48, fit);
            const std::vector<uint32_t> values = random_values(std::size_t(w) * h, seed++, 1u << 24);
            const std::vector<uint64_t> one_by_one = sampled(g, w, h, 1, values);
            for (uint32_t batch : {1u, 2u, 7u, 100u, 4096u})
                ASSERT_EQ(sampled(g, w, h, 1, values, batch), one_by_one)
                    << w << "x" << h << " fit " << int(fit) << ", " << batch << " rows a call";
        }
    }
}

// At the target's size each target pixel is its picture pixel.
TEST(picture_sampler, TargetSizeIsExact)
{
    for (picture_fit fit : {picture_fit::fit, picture_fit::fill, picture_fit::stretch}) {
        const picture_geometry g = picture_place(64, 24, 64, 24, fit);
        const std::vector<uint32_t> values = random_values(64 * 24, 7, 1u << 24);
        picture_sampler s(g, 64, 24, 1, 1);
        for (uint32_t y = 0; y < 24; ++y)
            s.add_row(y, &values[y * 64]);
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(s.mean(x, y), values[static_cast<std::size_t>(y) * 64 + x]) << x << "," << y;
        }
    }
}

// Three columns onto two: the middle one is halved between them.  Rows: the
// same, so the corner target pixel holds 4/9 of the first picture pixel.
TEST(picture_sampler, PartlyCoveredPixelsAreWeighted)
{
    // 96 x 96 into 64 x 64 is not a vexa size; 72 x 72 into 48 x 48 is 3:2.
    const picture_geometry g = picture_place(72, 72, 48, 48, picture_fit::stretch);
    std::vector<uint32_t> values(72 * 72, 0);
    values[0] = 900;  // picture pixel (0, 0)
    values[1] = 90;   // (1, 0): half in target column 0
    values[72] = 9;   // (0, 1): half in target row 0
    picture_sampler s(g, 72, 72, 1, 1);
    for (uint32_t y = 0; y < 72; ++y)
        s.add_row(y, &values[y * 72]);
    // Weights: (0,0) 1 x 1, (1,0) 1/2 x 1, (0,1) 1 x 1/2 of the 3/2 x 3/2 area.
    EXPECT_EQ(s.sum(0, 0, 0) * 9, s.total() * (4 * 900 + 2 * 90 + 2 * 9));
    EXPECT_EQ(s.sum(0, 1, 0) * 9, s.total() * (2 * 90));
    EXPECT_EQ(s.sum(0, 0, 1) * 9, s.total() * (2 * 9));
    EXPECT_EQ(s.sum(0, 1, 1), 0u);
}

// With channels, each value is counted as its channel: the weights of the
// channels of a target pixel add up to the total.
TEST(picture_sampler, ChannelsCountTheirCover)
{
    const picture_geometry g = picture_place(97, 61, 48, 48, picture_fit::fill);
    const std::vector<uint32_t> slots = random_values(97 * 61, 3, 3);
    picture_sampler s(g, 97, 61, 1, 4);
    for (uint32_t y = 0; y < 61; ++y)
        s.add_row(y, &slots[y * 97]);
    for (int c = 0; c < 4; ++c) {
        std::vector<uint32_t> one(slots.size());
        for (std::size_t i = 0; i < slots.size(); ++i)
            one[i] = slots[i] == static_cast<uint32_t>(c) ? 1 : 0;
        const std::vector<uint64_t> want = reference_sums(g, 97, 61, 1, one);
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 48; ++x)
                ASSERT_EQ(s.sum(c, x, y), want[static_cast<std::size_t>(y) * 48 + x]) << c << " at " << x << "," << y;
        }
    }
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x)
            ASSERT_EQ(s.sum(0, x, y) + s.sum(1, x, y) + s.sum(2, x, y) + s.sum(3, x, y), s.total());
    }
}

// A row given in pieces of any length adds up as the row given whole: one
// channel of light, and four of slots; every placement, enlarged, reduced
// and cut.
TEST(picture_sampler, PiecesOfARowAddUpAsTheRow)
{
    const uint32_t sizes[][2] = {{1, 1}, {13, 48}, {200, 7}, {7, 200}, {97, 61}, {300, 250}, {5000, 3}};
    std::mt19937 rng(5);
    for (const auto& size : sizes) {
        for (picture_fit fit : {picture_fit::fit, picture_fit::fill, picture_fit::stretch}) {
            for (int reduction : {1, 2}) {
                for (int channels : {1, 4}) {
                    const uint32_t w = size[0], h = size[1];
                    const picture_geometry g = picture_place(w, h, 64, 24, fit);
                    picture_sampler whole(g, w, h, reduction, channels), pieces(g, w, h, reduction, channels);
                    const uint32_t rw = whole.row_width();
                    const std::vector<uint32_t> values = random_values(std::size_t(rw) * whole.rows(), rng(),
                                                                       channels == 1 ? 1u << 24 : 3u);
                    for (uint32_t y = 0; y < whole.rows(); ++y) {
                        const uint32_t* row = &values[static_cast<std::size_t>(y) * rw];
                        whole.add_row(y, row);
                        for (uint32_t x = 0; x < rw;) {
                            const uint32_t n = std::min<uint32_t>(rw - x, 1 + rng() % 37);
                            pieces.add_pixels(y, x, n, row + x);
                            x += n;
                        }
                    }
                    int wrong = 0;
                    for (int c = 0; c < channels; ++c)
                        for (int y = 0; y < g.y.count; ++y)
                            for (int x = 0; x < g.x.count; ++x)
                                wrong += pieces.sum(c, x, y) != whole.sum(c, x, y);
                    EXPECT_EQ(wrong, 0) << w << "x" << h << " fit " << int(fit) << " reduction " << reduction
                                        << " channels " << channels;
                }
            }
        }
    }
}

// A row looks at the spans of the target pixels it is part of, not at
// every target row: a picture one pixel wide and 100,000 high, a few spans
// a row; one 100,000 wide, a few a piece of 100.
TEST(picture_sampler, ARowLooksAtTheSpansItIsPartOf)
{
    constexpr uint32_t N = 100000;
    const std::vector<uint32_t> values = random_values(N, 9, 1u << 24);
    const picture_geometry tall = picture_place(1, N, 48, 48, picture_fit::fit);
    ASSERT_EQ(tall.y.count, 48);
    picture_sampler down(tall, 1, N, 1, 1);
    for (uint32_t y = 0; y < N; ++y)
        down.add_row(y, &values[y]);
    EXPECT_LE(down.spans_looked_at(), 4u * N);
    EXPECT_EQ(std::vector<uint64_t>{down.sum(0, 0, 17)}, std::vector<uint64_t>{reference_sums(tall, 1, N, 1, values)[17]});

    const picture_geometry wide = picture_place(N, 1, 48, 48, picture_fit::fit);
    picture_sampler across(wide, N, 1, 1, 1);
    for (uint32_t x = 0; x < N; x += 100)
        across.add_pixels(0, x, 100, &values[x]);
    EXPECT_LE(across.spans_looked_at(), 10u * (N / 100));
    EXPECT_EQ(across.sum(0, 30, 0), reference_sums(wide, N, 1, 1, values)[30]);
}

}  // namespace
