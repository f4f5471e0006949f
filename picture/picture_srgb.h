// Stored grey values to linear light by the sRGB curve, in integers only, so
// that every host and compiler gives the same light for the same grey.
//
//     uint32_t light = picture_linear(grey);   // grey 0..65535 -> 0..PICTURE_ONE
//
// The curve is sampled at 4097 evenly spaced greys by a table made at compile
// time (fixed point, a fifth root by Newton's method for the power 2.4), and
// the greys between two samples are interpolated on a straight line: every
// grey's light lies within 1.5 units (of the 2^24 of white) of the curve's.
#pragma once

#include <array>
#include <cstdint>

// Linear light of white; black is 0.
constexpr uint32_t PICTURE_ONE = 1u << 24;

namespace picture_detail {

constexpr int SRGB_STEPS = 4096;
constexpr uint64_t Q30 = 1ull << 30;

// The fifth root of a (fixed point with 30 fraction bits, at most 1), by
// Newton's method from start, which must not lie below the root.
constexpr uint64_t fifth_root_q30(uint64_t a, uint64_t start)
{
    uint64_t z = start;
    for (;;) {
        const uint64_t z2 = z * z >> 30;
        const uint64_t z4 = z2 * z2 >> 30;
        if (z4 == 0)
            return z;
        const uint64_t next = (4 * z + (a << 30) / z4) / 5;
        if (next >= z)
            return z;
        z = next;
    }
}

// Entry j is the light of the grey j / 4096 (of white) times PICTURE_ONE,
// rounded: x / 12.92 up to x = 0.04045, ((x + 0.055) / 1.055)^2.4 above.
constexpr std::array<uint32_t, SRGB_STEPS + 1> make_srgb_table()
{
    std::array<uint32_t, SRGB_STEPS + 1> t{};
    uint64_t root = 0;
    for (int j = 0; j <= SRGB_STEPS; ++j) {
        const auto uj = static_cast<uint64_t>(j);
        if (uj * 100000 <= 4045ull * SRGB_STEPS) {
            // j / 4096 / 12.92 = j * 100 / (4096 * 1292), rounded.
            t[j] = static_cast<uint32_t>((uj * 100 * PICTURE_ONE * 2 / (SRGB_STEPS * 1292ull) + 1) / 2);
            continue;
        }
        // y = (x + 0.055) / 1.055 = (1000 j + 55 * 4096) / (1055 * 4096).
        const uint64_t num = 1000 * uj + 55ull * SRGB_STEPS;
        const uint64_t den = 1055ull * SRGB_STEPS;
        const uint64_t y = ((num << 31) / den + 1) / 2;
        const uint64_t y2 = y * y >> 30;
        // y^2.4 = y^2 * (y^2)^(1/5).  The root grows by far less than 1/64
        // from one entry to the next, so the last one, raised by that much,
        // starts Newton's method from above.
        uint64_t start = root == 0 ? Q30 : root + (root >> 6) + 1;
        if (start > Q30)
            start = Q30;
        root = fifth_root_q30(y2, start);
        const uint64_t v = y2 * root >> 30;
        t[j] = static_cast<uint32_t>((v + 32) >> 6);
    }
    return t;
}

inline constexpr std::array<uint32_t, SRGB_STEPS + 1> SRGB_TABLE = make_srgb_table();

}  // namespace picture_detail

// The linear light of a stored grey from 0 (black) to 65535 (white):
// 0 to PICTURE_ONE, never falling as the grey rises.
constexpr uint32_t picture_linear(uint32_t grey)
{
    using picture_detail::SRGB_TABLE;
    const uint32_t p = grey * picture_detail::SRGB_STEPS;
    const uint32_t j = p / 65535u;
    const uint32_t rem = p % 65535u;
    if (rem == 0)
        return SRGB_TABLE[j];
    const uint64_t rise = SRGB_TABLE[j + 1] - SRGB_TABLE[j];
    return SRGB_TABLE[j] + static_cast<uint32_t>((rise * rem + 32767) / 65535u);
}
