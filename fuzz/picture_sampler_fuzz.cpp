// The streaming area mean of the picture core against its definition
// (tests/picture/picture_reference.h) on arbitrary sizes, placements,
// reductions and values; and the whole way through, level maps included,
// on the same picture or one of it scaled up, which must finish without
// fault.
//
// What one input may ask for is bounded, so that the fuzzer gets through
// many.  The definition visits every picture pixel for every target pixel:
// the comparison takes a picture of at most 24 x 24 pixels onto a target of
// any size up to 8 x 8 (enlarged, reduced by any factor up to 24, cut or
// stretched; sizes past those add only more of the same spans).  The whole
// way's work goes with the target pixels that show the picture (tone and
// dithering each of them) and the pixels of the rows it is handed: it takes
// the picture, or the picture scaled up 4, 16 or 64 times, onto a vexa
// image of a size of the table when at most MAX_SHOWN target pixels show it
// (a strip: a picture far wider than high, or far higher than wide, fitted)
// and its rows, reduced where the picture is large enough for that, come to
// at most MAX_ROW_PIXELS.
//
// The input: width - 1 and height - 1 (mod 24), the target's width - 1 and
// height - 1 (mod 8, 4 bits each), the placement and the table's size, the
// reduction, the way's options (dither, levels, -normalise, scale, -r), its
// gamma, then the values.
#include <cstdint>
#include <cstring>
#include <vector>

#include "picture.h"
#include "picture/picture_reference.h"
#include "picture_sampler.h"
#include "picture_srgb.h"

namespace {

constexpr uint32_t MAX_SIDE = 24;   // the compared picture's width and height
constexpr int MAX_TARGET_SIDE = 8;  // the comparison's target
constexpr std::size_t MAX_SHOWN = 96;  // a strip two pixels thick across 48
constexpr std::size_t MAX_ROW_PIXELS = 1024;
constexpr std::size_t HEADER = 7;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t n)
{
    if (n < HEADER)
        return 0;
    const uint32_t w = 1 + data[0] % MAX_SIDE;
    const uint32_t h = 1 + data[1] % MAX_SIDE;
    const int tw = 1 + data[2] % MAX_TARGET_SIDE;
    const int th = 1 + (data[2] >> 4) % MAX_TARGET_SIDE;
    const picture_fit fit = static_cast<picture_fit>(data[3] % 3);
    const vexa_size_row& size = vexa_size_table[(data[3] / 3) % VEXA_SIZE_ROWS];
    const int reduction = 1 << (data[4] % 4);
    const uint8_t way = data[5];
    const int gamma_milli = 200 + data[6] * 4800 / 255;
    data += HEADER;
    n -= HEADER;

    const picture_geometry g = picture_place(w, h, tw, th, fit);
    picture_sampler s(g, w, h, reduction, 1);
    // The values are the input's bytes over and over.
    std::vector<uint32_t> values(static_cast<std::size_t>(s.row_width()) * s.rows(), 0);
    for (std::size_t i = 0, k = 0; n > 0 && i < values.size(); ++i, k = k + 1 == n ? 0 : k + 1)
        values[i] = (static_cast<uint32_t>(data[k]) * 65793u) & (PICTURE_ONE - 1);
    for (uint32_t y = 0; y < s.rows(); ++y)
        s.add_row(y, &values[static_cast<std::size_t>(y) * s.row_width()]);
    const std::vector<uint64_t> want = reference_sums(g, w, h, reduction, values);
    for (int y = 0; y < g.y.count; ++y) {
        for (int x = 0; x < g.x.count; ++x) {
            if (s.sum(0, x, y) != want[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.x.count) + static_cast<std::size_t>(x)])
                __builtin_trap();
        }
    }

    // The whole way, on colours from the same bytes.
    picture_options opt;
    opt.width = size.width;
    opt.height = size.height;
    opt.fit = fit;
    opt.dither = static_cast<picture_dither>(way & 3);
    opt.levels = static_cast<picture_levels>((way >> 2 & 3) % 3);
    opt.normalise = (way & 0x10) != 0;
    opt.reverse = (way & 0x80) != 0;
    opt.gamma_milli = gamma_milli;
    opt.map = {0xFFFFFF, 0x9bbc0f, 0x306230, 0};
    const int scale = 2 * (way >> 5 & 3);
    const uint32_t way_w = w << scale, way_h = h << scale;
    const picture_geometry shown = picture_place(way_w, way_h, size.width, size.height, fit);
    const auto d = static_cast<uint32_t>(picture_reduction(shown));
    if (static_cast<std::size_t>(shown.x.count) * static_cast<std::size_t>(shown.y.count) > MAX_SHOWN ||
        static_cast<std::size_t>((way_w + d - 1) / d) * ((way_h + d - 1) / d) > MAX_ROW_PIXELS)
        return 0;
    picture_run run(opt, way_w, way_h, true);
    std::vector<uint16_t> row(4 * static_cast<std::size_t>(run.row_width()), 0);
    for (uint32_t y = 0, k = 0; y < run.rows(); ++y) {
        for (std::size_t i = 0; n > 0 && i < row.size(); ++i, k = k + 1 == n ? 0 : k + 1)
            row[i] = static_cast<uint16_t>(data[k] * 257u);
        run.row(y, row.data());
    }
    vexa_image img{};
    if (run.finish(&img) == picture_status::done && img.size != size.size)
        __builtin_trap();
    return 0;
}
