// The streaming area mean of the picture core against its definition
// (tests/picture/picture_reference.h) on arbitrary sizes, placements,
// reductions and values; and the whole way through, level maps included,
// on the same picture, which must finish without fault.
#include <cstdint>
#include <cstring>
#include <vector>

#include "picture.h"
#include "picture/picture_reference.h"
#include "picture_sampler.h"
#include "picture_srgb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t n)
{
    if (n < 6)
        return 0;
    // Sizes up to 300 x 300 keep the definition's double loop quick.
    const uint32_t w = 1 + (static_cast<uint32_t>(data[0]) | (data[1] & 1u) << 8) % 300;
    const uint32_t h = 1 + (static_cast<uint32_t>(data[2]) | (data[3] & 1u) << 8) % 300;
    const picture_fit fit = static_cast<picture_fit>(data[4] % 3);
    const vexa_size_row& size = vexa_size_table[(data[4] / 3) % VEXA_SIZE_ROWS];
    const int reduction = 1 << (data[5] % 4);
    data += 6;
    n -= 6;

    const picture_geometry g = picture_place(w, h, size.width, size.height, fit);
    picture_sampler s(g, w, h, reduction, 1);
    std::vector<uint32_t> values(static_cast<std::size_t>(s.row_width()) * s.rows());
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = n == 0 ? 0 : (static_cast<uint32_t>(data[i % n]) * 65793u) & (PICTURE_ONE - 1);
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
    opt.dither = static_cast<picture_dither>(w % 4);
    opt.levels = static_cast<picture_levels>(h % 3);
    opt.normalise = (w & 4) != 0;
    opt.gamma_milli = 200 + static_cast<int>(w * h % 4801);
    opt.map = {0xFFFFFF, 0x9bbc0f, 0x306230, 0};
    picture_run run(opt, w, h, true);
    std::vector<uint16_t> row(4 * static_cast<std::size_t>(run.row_width()));
    for (uint32_t y = 0; y < run.rows(); ++y) {
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = n == 0 ? 0 : static_cast<uint16_t>(data[(y * row.size() + i) % n] * 257u);
        run.row(y, row.data());
    }
    vexa_image img{};
    if (run.finish(&img) == picture_status::done && img.size != size.size)
        __builtin_trap();
    return 0;
}
