// A PNG's stored rows and their samples: a picture's layout and the chunks
// that colour its samples, a sample of a stored row at any depth, a row's
// pixels expanded to 16-bit RGBA, and PNG's five filters undone.
//
//     expand_pixels(pic, stored_row, x0, n, rgba);   // 4 x n samples, R, G, B, A
//     unfilter(filter, in, prior, out, row_bytes, bytes_per_pixel);
//
// The samples are the values as stored (no gamma of any chunk applied),
// scaled exactly to 16 bits (v * 65535 / (2^depth - 1)); grey in all three
// of R, G, B; palette entries expanded; tRNS applied; A = 65535 where the
// file has no alpha.  Every palette index must be in the palette
// (first_past_palette finds one that is not) before a row is expanded.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <png.h>

namespace png_detail {

// A picture's layout, and the chunks that give its samples their colour.
struct picture {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, channels = 0;
    bool interlaced = false;
    std::size_t row_bytes = 0;  // a stored row, without its filter byte
    png_color palette[256] = {};
    int entries = 0;  // PLTE's
    uint8_t alpha[256] = {};
    int alphas = 0;            // tRNS of a palette: the first entries' alpha
    bool keyed = false;        // tRNS of grey or RGB: the one colour that is transparent
    png_color_16 key{};
};

// The i-th sample of a stored row, at the picture's depth.
inline uint32_t sample(const uint8_t* row, std::size_t i, int depth)
{
    if (depth == 16)
        return static_cast<uint32_t>(row[2 * i]) << 8 | row[2 * i + 1];
    if (depth == 8)
        return row[i];
    const std::size_t bit = i * static_cast<std::size_t>(depth);
    return (row[bit / 8] >> (8 - depth - static_cast<int>(bit % 8))) & ((1u << depth) - 1);
}

// The first pixel of a stored row whose palette index is past the
// palette's end, or the width when there is none.
inline png_uint_32 first_past_palette(const picture& pic, const uint8_t* row)
{
    if (pic.colour != PNG_COLOR_TYPE_PALETTE || pic.entries >= (1 << pic.depth))
        return pic.width;
    for (png_uint_32 x = 0; x < pic.width; ++x) {
        if (sample(row, x, pic.depth) >= static_cast<uint32_t>(pic.entries))
            return x;
    }
    return pic.width;
}

// Pixels x0 to x0 + n - 1 of a stored row as RGBA at 16 bits, every
// palette index in the palette, get(i) the row's i-th sample: the colour
// type looked at once for the pixels, not for each.
template <typename Get>
void expand_samples(const picture& pic, const Get& get, png_uint_32 x0, png_uint_32 n, uint16_t* out)
{
    const uint32_t unit = 65535u / ((1u << pic.depth) - 1);  // exact at 1, 2, 4, 8 and 16 bits
    const auto put = [](uint16_t* o, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
        o[0] = static_cast<uint16_t>(r), o[1] = static_cast<uint16_t>(g), o[2] = static_cast<uint16_t>(b),
        o[3] = static_cast<uint16_t>(a);
    };
    const png_uint_32 end = x0 + n;
    switch (pic.colour) {
    case PNG_COLOR_TYPE_PALETTE:
        for (png_uint_32 x = x0; x < end; ++x, out += 4) {
            const uint32_t entry = get(x);
            const png_color& c = pic.palette[entry];
            put(out, c.red * 257u, c.green * 257u, c.blue * 257u,
                entry < static_cast<uint32_t>(pic.alphas) ? pic.alpha[entry] * 257u : 65535u);
        }
        break;
    case PNG_COLOR_TYPE_GRAY:
        for (png_uint_32 x = x0; x < end; ++x, out += 4) {
            const uint32_t v = get(x);
            put(out, v * unit, v * unit, v * unit, pic.keyed && v == pic.key.gray ? 0u : 65535u);
        }
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        for (png_uint_32 x = x0; x < end; ++x, out += 4) {
            const uint32_t v = get(2 * static_cast<std::size_t>(x)) * unit;
            put(out, v, v, v, get(2 * static_cast<std::size_t>(x) + 1) * unit);
        }
        break;
    case PNG_COLOR_TYPE_RGB:
        for (png_uint_32 x = x0; x < end; ++x, out += 4) {
            const std::size_t i = 3 * static_cast<std::size_t>(x);
            const uint32_t vr = get(i), vg = get(i + 1), vb = get(i + 2);
            const bool key = pic.keyed && vr == pic.key.red && vg == pic.key.green && vb == pic.key.blue;
            put(out, vr * unit, vg * unit, vb * unit, key ? 0u : 65535u);
        }
        break;
    default:  // PNG_COLOR_TYPE_RGB_ALPHA
        for (png_uint_32 x = x0; x < end; ++x, out += 4) {
            const std::size_t i = 4 * static_cast<std::size_t>(x);
            put(out, get(i) * unit, get(i + 1) * unit, get(i + 2) * unit, get(i + 3) * unit);
        }
        break;
    }
}

inline void expand_pixels(const picture& pic, const uint8_t* row, png_uint_32 x0, png_uint_32 n, uint16_t* out)
{
    if (pic.depth == 16)
        expand_samples(pic, [row](std::size_t i) { return static_cast<uint32_t>(row[2 * i]) << 8 | row[2 * i + 1]; }, x0, n, out);
    else if (pic.depth == 8)
        expand_samples(pic, [row](std::size_t i) { return static_cast<uint32_t>(row[i]); }, x0, n, out);
    else
        expand_samples(pic, [row, depth = pic.depth](std::size_t i) { return sample(row, i, depth); }, x0, n, out);
}

// A row of n bytes unfiltered (PNG's five filters, filter 0 to 4) from in
// into out, prior the row above unfiltered (zeros above the first), bpp
// the bytes of a pixel (1 below 8 bits).  The reader's own rows use it; a
// filter past 4 is refused before.
inline void unfilter(uint8_t filter, const uint8_t* in, const uint8_t* prior, uint8_t* out, std::size_t n,
                     std::size_t bpp)
{
    const std::size_t lead = std::min(bpp, n);  // the bytes with no pixel to their left
    switch (filter) {
    case 0:
        std::memcpy(out, in, n);
        break;
    case 1:
        std::memcpy(out, in, lead);
        for (std::size_t i = lead; i < n; ++i)
            out[i] = static_cast<uint8_t>(in[i] + out[i - bpp]);
        break;
    case 2:
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<uint8_t>(in[i] + prior[i]);
        break;
    case 3:
        for (std::size_t i = 0; i < lead; ++i)
            out[i] = static_cast<uint8_t>(in[i] + prior[i] / 2);
        for (std::size_t i = lead; i < n; ++i)
            out[i] = static_cast<uint8_t>(in[i] + (out[i - bpp] + prior[i]) / 2);
        break;
    default:  // 4, Paeth: of left, above and upper left, the nearest to left + above - upper left
        for (std::size_t i = 0; i < lead; ++i)
            out[i] = static_cast<uint8_t>(in[i] + prior[i]);  // left and upper left are 0: above
        for (std::size_t i = lead; i < n; ++i) {
            const int a = out[i - bpp], b = prior[i], c = prior[i - bpp];
            const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
            const int pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            out[i] = static_cast<uint8_t>(in[i] + pred);
        }
        break;
    }
}

}  // namespace png_detail
