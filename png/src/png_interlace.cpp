/*
 * Sizes a picture's image data, and holds the rows of the seven passes until whole picture rows
 * can be put together from them. begin lays out the passes, put fills their blocks in row order,
 * and picture_row gathers the pixels of one row from the passes that cross it, so it needs the
 * blocks of those passes to be there.
 */
#include "png_interlace.h"

#include <algorithm>
#include <cstring>

namespace png_detail {

uint64_t image_data_bytes(uint32_t width, uint32_t height, unsigned bits_per_pixel, bool interlaced)
{
    auto bytes = [bits_per_pixel](uint64_t w, uint64_t h) -> uint64_t {
        const uint64_t row = 1 + (w * bits_per_pixel + 7) / 8;  // w below 2^31: no overflow
        if (w == 0 || h == 0)
            return 0;
        // Capped at an eighth of the range, so that the sum of seven passes cannot overflow.
        return row > UINT64_MAX / 8 / h ? UINT64_MAX / 8 : h * row;  // past any memory: no need to be exact
    };
    if (!interlaced)
        return bytes(width, height);
    uint64_t total = 0;
    for (int pass = 0; pass < 7; ++pass)
        total += bytes(pass_pixels(width, PASS_X0[pass], PASS_DX[pass]), pass_pixels(height, PASS_Y0[pass], PASS_DY[pass]));
    return total;
}

void interlaced_passes::begin(uint32_t width, uint32_t height, unsigned bits)
{
    bits_ = bits;
    for (int p = 0; p < 7; ++p) {
        pass& s = passes_[p];
        s.width = pass_pixels(width, PASS_X0[p], PASS_DX[p]);
        // A pass without columns gets no rows either, so the other methods skip it: a picture 3
        // pixels wide has nothing in the pass that starts at column 4.
        s.height = s.width == 0 ? 0 : pass_pixels(height, PASS_Y0[p], PASS_DY[p]);
        s.row_bytes = static_cast<std::size_t>((static_cast<uint64_t>(s.width) * bits + 7) / 8);
        // At least one row, however long, and no division by zero for an empty pass. Rows of 300
        // bytes go 3495 to a block.
        s.block_rows = std::max<std::size_t>(1, BLOCK / std::max<std::size_t>(1, s.row_bytes));
    }
}

uint64_t interlaced_passes::bytes() const
{
    uint64_t total = 0;
    for (const pass& s : passes_)
        total += static_cast<uint64_t>(s.height) * s.row_bytes;
    return total;
}

void interlaced_passes::put(int p, uint32_t i, const uint8_t* row)
{
    pass& s = passes_[p];
    const std::size_t block = i / s.block_rows;
    // Rows in order reach a new block just as the last one is full; a skipped block would index
    // past the vector.
    if (block == s.blocks.size()) {
        const std::size_t rows = std::min<std::size_t>(s.block_rows, s.height - block * s.block_rows);
        s.blocks.emplace_back(new uint8_t[rows * s.row_bytes]);
    }
    std::memcpy(s.blocks[block].get() + i % s.block_rows * s.row_bytes, row, s.row_bytes);
}

void interlaced_passes::picture_row(uint32_t y, uint8_t* out, std::size_t row_bytes) const
{
    // Pixels under 8 bits are ORed into shared bytes, which must start at zero; larger ones
    // overwrite theirs whole.
    if (bits_ < 8)
        std::memset(out, 0, row_bytes);
    const std::size_t pixel = bits_ / 8;
    for (int p = 0; p < 7; ++p) {
        const pass& s = passes_[p];
        if (s.height == 0 || y < PASS_Y0[p] || (y - PASS_Y0[p]) % PASS_DY[p] != 0)
            continue;
        const uint32_t i = (y - PASS_Y0[p]) / PASS_DY[p];
        const uint8_t* row = s.blocks[i / s.block_rows].get() + i % s.block_rows * s.row_bytes;
        std::size_t x = PASS_X0[p];
        if (bits_ >= 8) {
            for (uint32_t k = 0; k < s.width; ++k, x += PASS_DX[p])
                std::memcpy(out + x * pixel, row + k * pixel, pixel);
        } else {
            const unsigned mask = (1u << bits_) - 1;
            for (uint32_t k = 0; k < s.width; ++k, x += PASS_DX[p]) {
                const std::size_t from = k * bits_, to = x * bits_;
                // The leftmost pixel sits in the high bits: at 2 bits, pixel 5 starts at bit 10,
                // so byte 1 is shifted right by 4.
                const unsigned v = row[from / 8] >> (8 - bits_ - from % 8) & mask;
                out[to / 8] = static_cast<uint8_t>(out[to / 8] | v << (8 - bits_ - to % 8));
            }
        }
    }
}

}  // namespace png_detail
