// The four levels as greys, and single pixels of a vexa image.
//
// The LCD shows level 0 lightest and level 3 darkest.  Every picture made
// from the levels (the screen's window and PNG, the PNG converters) uses
// these greys, 0 black to 255 white; a 16-bit grey is the same times 257.
#pragma once

#include <array>
#include <cstdint>

#include "vexa.h"

constexpr uint8_t VEXA_GREY[4] = {255, 170, 85, 0};

// For every byte of four pixels, what each of its pixels stands for,
// leftmost (lowest bits) first: of[level], made at compile time.
template <typename T>
constexpr std::array<std::array<T, 4>, 256> vexa_byte_table(const T* of)
{
    std::array<std::array<T, 4>, 256> t{};
    for (int b = 0; b < 256; ++b) {
        for (int k = 0; k < 4; ++k)
            t[b][k] = of[(b >> (2 * k)) & 3];
    }
    return t;
}

// The level nearest to a mean grey: sum of count greys, each from 0 to
// white (255, or 65535 for 16-bit greys).  Halfway between two levels goes
// to the darker one.
inline int vexa_nearest_level(uint64_t sum, uint64_t count, uint32_t white)
{
    const uint64_t ink = static_cast<uint64_t>(white) * count - sum;  // 0 white .. 3 steps black
    const uint64_t step = static_cast<uint64_t>(white / 3) * count;
    return static_cast<int>((2 * ink + step) / (2 * step));
}

// The level of pixel (x, y) as stored (the reverse flag not applied), and
// storing one; x and y must lie inside the image.
inline int vexa_pixel(const vexa_image* img, int x, int y)
{
    const int at = y * img->width + x;
    return (img->pixels[at >> 2] >> (2 * (at & 3))) & 3;
}

inline void vexa_set_pixel(vexa_image* img, int x, int y, int level)
{
    const int at = y * img->width + x;
    const int shift = 2 * (at & 3);
    uint8_t& byte = img->pixels[at >> 2];
    byte = static_cast<uint8_t>((byte & ~(3 << shift)) | ((level & 3) << shift));
}
