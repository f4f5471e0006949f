// The area mean of the picture core straight from its definition, for the
// tests and the differential fuzz target: every target pixel is the sum,
// over every picture pixel, of its value times the length of the overlap of
// the two along x times that along y (for an enlarging axis: 1 for the
// pixel under the target pixel's centre), with no spans, no streaming.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "picture_geometry.h"

// The weight of reduced pixel p (covering `reduction` picture pixels, the
// last one what is left of n) in target pixel i along the axis.
inline uint64_t reference_weight(const picture_axis& a, uint32_t n, int reduction, uint32_t p, int i)
{
    const uint64_t d = static_cast<uint64_t>(reduction);
    const uint64_t from = p * d * a.unit;
    const uint64_t to = std::min<uint64_t>((p + 1) * d, n) * a.unit;
    const uint64_t lo = a.start + static_cast<uint64_t>(i) * a.step;
    const uint64_t hi = lo + a.step;
    if (a.nearest) {
        // The centre, lo + step / 2, in half units.
        const uint64_t centre2 = 2 * lo + a.step;
        return 2 * from <= centre2 && centre2 < 2 * to ? 1 : 0;
    }
    const uint64_t a0 = std::max(from, lo), a1 = std::min(to, hi);
    return a1 > a0 ? a1 - a0 : 0;
}

// sums[y * count_x + x] for the reduced picture values[row * rw + col].
inline std::vector<uint64_t> reference_sums(const picture_geometry& g, uint32_t width, uint32_t height, int reduction,
                                            const std::vector<uint32_t>& values)
{
    const uint32_t rw = (width + reduction - 1) / reduction, rh = (height + reduction - 1) / reduction;
    std::vector<uint64_t> sums(static_cast<std::size_t>(g.x.count) * g.y.count, 0);
    for (int ty = 0; ty < g.y.count; ++ty) {
        for (int tx = 0; tx < g.x.count; ++tx) {
            uint64_t sum = 0;
            for (uint32_t py = 0; py < rh; ++py) {
                const uint64_t wy = reference_weight(g.y, height, reduction, py, ty);
                if (wy == 0)
                    continue;
                for (uint32_t px = 0; px < rw; ++px)
                    sum += values[static_cast<std::size_t>(py) * rw + px] * wy * reference_weight(g.x, width, reduction, px, tx);
            }
            sums[static_cast<std::size_t>(ty) * g.x.count + tx] = sum;
        }
    }
    return sums;
}

// The same for a picture whose stored rows an EXIF orientation o (1 to 8)
// turns to show it, from the orientations' own words: the stored x lies
// along the shown x (1 to 4) or the shown y (5 to 8), running against it
// for 2, 3, 7 and 8; the stored y along the other, against it for 3, 4, 6
// and 7.  Along an axis a stored pixel runs against, its stretch is
// mirrored into the shown picture, and an enlarging axis takes the stored
// pixel that mirrors the shown one under the centre.
inline uint64_t reference_weight_against(const picture_axis& a, uint32_t n, int reduction, uint32_t p, int i)
{
    const uint64_t d = static_cast<uint64_t>(reduction);
    const uint64_t end = static_cast<uint64_t>(n) * a.unit;
    const uint64_t from = end - std::min<uint64_t>((p + 1) * d, n) * a.unit;
    const uint64_t to = end - p * d * a.unit;
    const uint64_t lo = a.start + static_cast<uint64_t>(i) * a.step;
    const uint64_t hi = lo + a.step;
    if (a.nearest) {
        const uint64_t shown = std::min<uint64_t>((2 * lo + a.step) / (2 * a.unit), n - 1);
        return (n - 1 - shown) / d == p ? 1 : 0;
    }
    const uint64_t a0 = std::max(from, lo), a1 = std::min(to, hi);
    return a1 > a0 ? a1 - a0 : 0;
}

// sums[y * count_x + x] of the shown target for the reduced stored picture
// values[row * rw + col] of width x height (as stored), g placing the
// picture as shown.
inline std::vector<uint64_t> reference_turned_sums(const picture_geometry& g, uint32_t width, uint32_t height,
                                                   int reduction, int o, const std::vector<uint32_t>& values)
{
    const bool across = o >= 5;
    const bool x_against = o == 2 || o == 3 || o == 7 || o == 8;
    const bool y_against = o == 3 || o == 4 || o == 6 || o == 7;
    const uint32_t rw = (width + reduction - 1) / reduction, rh = (height + reduction - 1) / reduction;
    const auto weight = [reduction](const picture_axis& a, uint32_t n, uint32_t p, int i, bool against) {
        return against ? reference_weight_against(a, n, reduction, p, i) : reference_weight(a, n, reduction, p, i);
    };
    std::vector<uint64_t> sums(static_cast<std::size_t>(g.x.count) * g.y.count, 0);
    for (int ty = 0; ty < g.y.count; ++ty) {
        for (int tx = 0; tx < g.x.count; ++tx) {
            uint64_t sum = 0;
            for (uint32_t py = 0; py < rh; ++py) {
                const uint64_t wy = across ? weight(g.x, height, py, tx, y_against) : weight(g.y, height, py, ty, y_against);
                if (wy == 0)
                    continue;
                for (uint32_t px = 0; px < rw; ++px) {
                    const uint64_t wx = across ? weight(g.y, width, px, ty, x_against) : weight(g.x, width, px, tx, x_against);
                    sum += values[static_cast<std::size_t>(py) * rw + px] * wy * wx;
                }
            }
            sums[static_cast<std::size_t>(ty) * g.x.count + tx] = sum;
        }
    }
    return sums;
}
