#include "picture_math.h"

#include <array>

#include "picture_srgb.h"

namespace {

constexpr uint64_t Q30 = 1ull << 30;

constexpr uint64_t isqrt(uint64_t a)
{
    uint64_t z = a;
    uint64_t next = (z + 1) / 2;
    while (next < z) {
        z = next;
        next = (z + a / z) / 2;
    }
    return z;
}

// 2^(-2^-i) for i = 1..32, fixed point with 30 fraction bits: the square
// roots of 2, of that, and so on, each inverted.
constexpr std::array<uint64_t, 33> make_halvings()
{
    std::array<uint64_t, 33> d{};
    uint64_t root = isqrt(2ull << 60);  // 2^(1/2) in Q30
    for (int i = 1; i <= 32; ++i) {
        d[i] = ((Q30 * Q30 << 1) / root + 1) / 2;
        root = isqrt(root << 30);
    }
    return d;
}

constexpr std::array<uint64_t, 33> HALVINGS = make_halvings();

// -log2(x / 2^24) with 32 fraction bits, for x from 1 to 2^24: the whole
// part from the top bit, the fraction bit by bit by squaring.
uint64_t minus_log2(uint32_t x)
{
    int k = 24;
    while ((x >> k) == 0)
        --k;
    uint64_t m = static_cast<uint64_t>(x) << (30 - k);  // 1 <= m / 2^30 < 2
    uint64_t frac = 0;
    for (int i = 0; i < 32; ++i) {
        m = m * m >> 30;
        frac <<= 1;
        if (m >= 2 * Q30) {
            m >>= 1;
            frac |= 1;
        }
    }
    return (static_cast<uint64_t>(24 - k) << 32) - frac;
}

// 2^(-t / 2^32) times PICTURE_ONE, rounded.
uint32_t exp2_minus(uint64_t t)
{
    const uint64_t whole = t >> 32;
    if (whole > 25)
        return 0;
    uint64_t r = Q30;
    for (int i = 1; i <= 32; ++i) {
        if ((t >> (32 - i)) & 1)
            r = r * HALVINGS[i] >> 30;
    }
    const unsigned shift = 6 + static_cast<unsigned>(whole);
    return static_cast<uint32_t>((r + (1ull << (shift - 1))) >> shift);
}

}  // namespace

uint32_t picture_pow(uint32_t x, uint32_t num, uint32_t den)
{
    if (x == 0)
        return 0;
    if (x >= PICTURE_ONE)
        return PICTURE_ONE;
    return exp2_minus(minus_log2(x) * num / den);
}
