/*
 * Rescales and bends the picture's linear light in place, the stretch taking its two ends from a
 * sorted copy so that the pixels keep their order.
 */
#include "picture_tone.h"

#include <algorithm>

#include "picture_math.h"
#include "picture_srgb.h"

void picture_normalise(std::vector<uint32_t>* light)
{
    if (light->empty())
        return;
    std::vector<uint32_t> sorted = *light;
    std::sort(sorted.begin(), sorted.end());
    // With 1000 values skip is 5: lo is the sixth smallest, hi the sixth largest; below 200 values
    // none is left out.
    const std::size_t skip = sorted.size() * 5 / 1000;
    const uint64_t lo = sorted[skip];
    const uint64_t hi = sorted[sorted.size() - 1 - skip];
    // A flat picture would otherwise divide by zero below.
    if (hi <= lo)
        return;
    for (uint32_t& v : *light) {
        const uint64_t at = std::clamp<uint64_t>(v, lo, hi) - lo;
        // The product needs 64 bits; adding half the divisor rounds to nearest.
        v = static_cast<uint32_t>((at * PICTURE_ONE + (hi - lo) / 2) / (hi - lo));
    }
}

void picture_gamma(std::vector<uint32_t>* light, int gamma_milli)
{
    // An exponent of 1 changes nothing.
    if (gamma_milli == 1000)
        return;
    for (uint32_t& v : *light)
        v = picture_pow(v, 1000, static_cast<uint32_t>(gamma_milli));
}
