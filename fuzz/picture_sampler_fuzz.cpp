// The streaming area mean of the picture core against its definition
// (tests/picture/picture_reference.h) on arbitrary sizes, placements,
// reductions, EXIF orientations and values.  (The whole way through onto a
// vexa image is picture_run_fuzz.)
//
// What one input may ask for is bounded, so that the fuzzer gets through
// many.  The definition visits every picture pixel for every target pixel:
// the comparison takes a picture of at most 24 x 24 pixels onto a target of
// any size up to 8 x 8 (enlarged, reduced by any factor up to 24, cut or
// stretched; sizes past those add only more of the same spans).
//
// The input: width - 1 and height - 1 (mod 24), the target's width - 1 and
// height - 1 (mod 8, 4 bits each), the placement, the reduction (the low 2
// bits) and the orientation - 1 (the next 3), then the values.
#include <cstdint>
#include <cstring>
#include <vector>

#include "picture/picture_reference.h"
#include "picture_sampler.h"
#include "picture_srgb.h"

namespace {

constexpr uint32_t MAX_SIDE = 24;   // the compared picture's width and height
constexpr int MAX_TARGET_SIDE = 8;  // the comparison's target
constexpr std::size_t HEADER = 5;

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
    const int reduction = 1 << (data[4] % 4);
    const int orientation = 1 + (data[4] >> 2) % 8;
    data += HEADER;
    n -= HEADER;

    // Placed as shown: turned on its side from 5 on.
    const picture_geometry g =
        orientation >= 5 ? picture_place(h, w, tw, th, fit) : picture_place(w, h, tw, th, fit);
    picture_sampler s(g, w, h, reduction, 1, orientation);
    // The values are the input's bytes over and over.
    std::vector<uint32_t> values(static_cast<std::size_t>(s.row_width()) * s.rows(), 0);
    for (std::size_t i = 0, k = 0; n > 0 && i < values.size(); ++i, k = k + 1 == n ? 0 : k + 1)
        values[i] = (static_cast<uint32_t>(data[k]) * 65793u) & (PICTURE_ONE - 1);
    for (uint32_t y = 0; y < s.rows(); ++y)
        s.add_row(y, &values[static_cast<std::size_t>(y) * s.row_width()]);
    const std::vector<uint64_t> want = reference_turned_sums(g, w, h, reduction, orientation, values);
    for (int y = 0; y < g.y.count; ++y) {
        for (int x = 0; x < g.x.count; ++x) {
            if (s.sum(0, x, y) != want[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.x.count) + static_cast<std::size_t>(x)])
                __builtin_trap();
        }
    }
    return 0;
}
