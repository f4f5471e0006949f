// A picture the whole way through onto a vexa image of each size of the
// table, as img2vexa takes it: every option (dithering, level maps,
// -normalise, -gamma, -r, the fit) on arbitrary sizes and colours, which
// must finish without fault and, when done, give an image of the size asked
// for.  (The area mean against its definition is picture_sampler_fuzz.)
//
// What one input may ask for is bounded, so that the fuzzer gets through
// many.  The way's work goes with the target pixels that show the picture
// (tone and dithering each of them) and the pixels of the rows it is
// handed: it takes a picture of at most 24 x 24, or that picture scaled up
// 4, 16 or 64 times, only when at most MAX_SHOWN target pixels show it (a
// strip: a picture far wider than high, or far higher than wide, fitted)
// and its rows, reduced where the picture is large enough for that, come to
// at most MAX_ROW_PIXELS.
//
// The input: width - 1 and height - 1 (mod 24), the fit, the table's size
// and the EXIF orientation, the way's options (dither, levels, -normalise, scale, -r), its
// gamma, then the colours, 8 bits a sample, over and over.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_io.h"
#include "picture.h"
#include "picture_geometry.h"

namespace {

constexpr uint32_t MAX_SIDE = 24;
constexpr std::size_t MAX_SHOWN = 96;  // a strip two pixels thick across 48
constexpr std::size_t MAX_ROW_PIXELS = 1024;
constexpr std::size_t HEADER = 5;

}  // namespace

extern "C" FUZZ_UNTRACED int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t n)
{
    if (n < HEADER)
        return 0;
    const uint32_t w = 1 + data[0] % MAX_SIDE;
    const uint32_t h = 1 + data[1] % MAX_SIDE;
    const picture_fit fit = static_cast<picture_fit>(data[2] % 3);
    const vexa_size_row& size = vexa_size_table[(data[2] / 3) % VEXA_SIZE_ROWS];
    const int orientation = 1 + data[2] / (3 * VEXA_SIZE_ROWS) % 8;
    const uint8_t way = data[3];
    // 0 is no gamma (1.0, which passes over the curve), 1 to 255 from 0.2
    // to 5.0.
    const int gamma_milli = data[4] == 0 ? 1000 : 200 + (data[4] - 1) * 4800 / 254;
    data += HEADER;
    n -= HEADER;

    picture_options opt;
    opt.width = size.width;
    opt.height = size.height;
    opt.fit = fit;
    opt.orientation = orientation;
    opt.dither = static_cast<picture_dither>(way & 3);
    opt.levels = static_cast<picture_levels>((way >> 2 & 3) % 3);
    opt.normalise = (way & 0x10) != 0;
    opt.reverse = (way & 0x80) != 0;
    opt.gamma_milli = gamma_milli;
    opt.map = {0xFFFFFF, 0x9bbc0f, 0x306230, 0};
    const int scale = 2 * (way >> 5 & 3);
    const uint32_t way_w = w << scale, way_h = h << scale;
    const picture_geometry shown = orientation >= 5 ? picture_place(way_h, way_w, size.width, size.height, fit)
                                                    : picture_place(way_w, way_h, size.width, size.height, fit);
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
