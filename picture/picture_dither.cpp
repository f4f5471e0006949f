#include "picture_dither.h"

#include "picture_srgb.h"
#include "vexa_levels.h"

namespace {

constexpr std::array<uint32_t, 4> LIGHT = {
    picture_linear(VEXA_GREY[0] * 257u), picture_linear(VEXA_GREY[1] * 257u),
    picture_linear(VEXA_GREY[2] * 257u), picture_linear(VEXA_GREY[3] * 257u)};

// The level nearest in light: halfway goes to the darker.
int nearest_in_light(int64_t v)
{
    int level = 0;
    for (int l = 1; l < 4; ++l) {
        if (2 * v <= static_cast<int64_t>(LIGHT[l - 1]) + LIGHT[l])
            level = l;
    }
    return level;
}

// The light halfway between two levels' greys, each 16-bit grey an odd
// number of halves: the mean of the two greys' light around it.
constexpr uint32_t half_grey_light(uint32_t lighter, uint32_t darker)
{
    const uint32_t twice = (lighter + darker) * 257u;  // odd
    return (picture_linear(twice / 2) + picture_linear(twice / 2 + 1) + 1) / 2;
}
constexpr std::array<uint32_t, 3> GREY_HALVES = {half_grey_light(VEXA_GREY[0], VEXA_GREY[1]),
                                                 half_grey_light(VEXA_GREY[1], VEXA_GREY[2]),
                                                 half_grey_light(VEXA_GREY[2], VEXA_GREY[3])};

int nearest_in_grey(uint32_t v)
{
    int level = 0;
    for (int l = 1; l < 4; ++l) {
        if (v <= GREY_HALVES[static_cast<std::size_t>(l - 1)])
            level = l;
    }
    return level;
}

// Error diffusion over the block: each taps entry gives dx (along the row's
// direction), dy and the weight, of den.
struct tap {
    int dx, dy, weight;
};

template <std::size_t N>
std::vector<uint8_t> diffuse(const std::vector<uint32_t>& light, int w, int h, const tap (&taps)[N], int den,
                             bool serpentine, bool conserve)
{
    // Three rows of pending error, the current one first.
    const auto uw = static_cast<std::size_t>(w);
    std::vector<int64_t> err(3 * uw, 0);
    std::vector<uint8_t> out(uw * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        const bool back = serpentine && (y & 1) != 0;
        for (int k = 0; k < w; ++k) {
            const int x = back ? w - 1 - k : k;
            const std::size_t at = static_cast<std::size_t>(y) * uw + static_cast<std::size_t>(x);
            const int64_t v = static_cast<int64_t>(light[at]) + err[static_cast<std::size_t>(x)];
            const int level = nearest_in_light(v);
            out[at] = static_cast<uint8_t>(level);
            const int64_t e = v - LIGHT[static_cast<std::size_t>(level)];
            int64_t given = 0;
            for (std::size_t t = 0; t < N; ++t) {
                // The last tap takes what the divisions left, when the
                // whole error is passed on.
                const int64_t part = conserve && t + 1 == N ? e - given : e * taps[t].weight / den;
                given += part;
                const int tx = x + (back ? -taps[t].dx : taps[t].dx);
                if (tx < 0 || tx >= w || y + taps[t].dy >= h)
                    continue;
                err[static_cast<std::size_t>(taps[t].dy) * uw + static_cast<std::size_t>(tx)] += part;
            }
        }
        // The rows of error move up by one.
        std::copy(err.begin() + static_cast<std::ptrdiff_t>(uw), err.end(), err.begin());
        std::fill(err.end() - static_cast<std::ptrdiff_t>(uw), err.end(), 0);
    }
    return out;
}

constexpr tap FLOYD_STEINBERG[] = {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}};
constexpr tap ATKINSON[] = {{1, 0, 1}, {2, 0, 1}, {-1, 1, 1}, {0, 1, 1}, {1, 1, 1}, {0, 2, 1}};

}  // namespace

const uint8_t PICTURE_BAYER[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
};

const std::array<uint32_t, 4>& picture_level_light() { return LIGHT; }

std::vector<uint8_t> picture_dither_levels(const std::vector<uint32_t>& light, int w, int h, int x0, int y0,
                                           picture_dither how)
{
    switch (how) {
    case picture_dither::fs:
        return diffuse(light, w, h, FLOYD_STEINBERG, 16, true, true);
    case picture_dither::atkinson:
        return diffuse(light, w, h, ATKINSON, 8, false, false);
    case picture_dither::ordered:
    case picture_dither::none:
        break;
    }
    std::vector<uint8_t> out(light.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
            const uint32_t v = light[at];
            if (how == picture_dither::none) {
                out[at] = static_cast<uint8_t>(nearest_in_grey(v));
                continue;
            }
            // Between the levels l (lighter) and l + 1: the lighter one where
            // the value's place between them passes the matrix's threshold.
            int l = 2;
            while (l > 0 && v > LIGHT[static_cast<std::size_t>(l)])
                --l;
            const uint64_t hi = LIGHT[static_cast<std::size_t>(l)], lo = LIGHT[static_cast<std::size_t>(l) + 1];
            const uint64_t m = PICTURE_BAYER[(y + y0) & 7][(x + x0) & 7];
            const uint64_t place = v > hi ? hi - lo : v - lo;
            out[at] = static_cast<uint8_t>(place * 128 > (2 * m + 1) * (hi - lo) ? l : l + 1);
        }
    }
    return out;
}
