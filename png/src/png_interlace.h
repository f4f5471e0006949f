// An interlaced PNG's seven passes (Adam7): where each begins and how far
// apart its pixels are, the bytes of image data a picture takes, and the
// passes as the file stores them, kept as they are read.
//
//     interlaced_passes passes;
//     passes.begin(width, height, bits_per_pixel);
//     if (passes.bytes() > READ_MAX_MEMORY) ...    // refused before any data is read
//     passes.put(p, i, stored_row);                // each pass's rows in turn, in order
//     passes.picture_row(y, out, row_bytes);       // once the last pass is in
//
// Each row of a pass is kept with its pixels packed and without its filter
// byte, in blocks of whole rows of about 1 MiB, each made when its first
// row comes, so that what is held follows the image data that has come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace png_detail {

constexpr uint8_t PASS_X0[7] = {0, 4, 0, 2, 0, 1, 0}, PASS_DX[7] = {8, 8, 4, 4, 2, 2, 1};
constexpr uint8_t PASS_Y0[7] = {0, 0, 4, 0, 2, 0, 1}, PASS_DY[7] = {8, 8, 8, 4, 4, 2, 2};

// The pixels of a pass along a side of n pixels.
inline uint32_t pass_pixels(uint32_t n, uint8_t first, uint8_t apart)
{
    return n > first ? (n - first + apart - 1) / apart : 0;
}

// The bytes of image data, filter bytes included, that the rows of a
// picture take (an interlaced one's seven passes, each row of a pass with
// its filter byte).
uint64_t image_data_bytes(uint32_t width, uint32_t height, unsigned bits_per_pixel, bool interlaced);

class interlaced_passes {
public:
    void begin(uint32_t width, uint32_t height, unsigned bits);

    // What the passes hold once they are all in.
    uint64_t bytes() const;

    // The rows of a pass (none where it has no pixels).
    uint32_t rows(int p) const { return passes_[p].height; }

    // Row i of pass p, its row_bytes from row; the rows of a pass come in
    // order.
    void put(int p, uint32_t i, const uint8_t* row);

    // Row y of the picture as the file would store it without interlacing,
    // into out (the row's bytes).
    void picture_row(uint32_t y, uint8_t* out, std::size_t row_bytes) const;

private:
    static constexpr std::size_t BLOCK = 1 << 20;
    struct pass {
        uint32_t width = 0, height = 0;  // in pixels
        std::size_t row_bytes = 0;
        std::size_t block_rows = 1;
        std::vector<std::unique_ptr<uint8_t[]>> blocks;
    };
    pass passes_[7];
    unsigned bits_ = 8;
};

}  // namespace png_detail
