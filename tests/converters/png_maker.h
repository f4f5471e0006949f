// PNG files made by the tests themselves with libpng, in any colour type,
// bit depth and interlacing, and read back independently of the program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct png_recipe {
    int width = 48;
    int height = 48;
    int color_type = 0;  // PNG_COLOR_TYPE_*
    int bit_depth = 8;
    bool interlaced = false;
    // Samples of pixel (x, y), as many as the colour type has channels, at
    // the bit depth (palette: the index).
    std::function<std::vector<uint32_t>(int x, int y)> samples;
    std::vector<uint32_t> palette;  // 0xRRGGBB entries
    std::vector<uint8_t> palette_alpha;  // tRNS for a palette
    int grey_transparent = -1;           // tRNS for a grey picture: that grey is transparent
};

std::string make_png(const png_recipe& recipe);

// A PNG decoded to 8-bit grey (the simplified reader), row by row; empty
// when it cannot be read.
std::vector<uint8_t> png_greys(const std::string& png, int* width, int* height);

// Bytes of the PNG's header: bit depth and colour type.
int png_bit_depth(const std::string& png);
int png_color_type(const std::string& png);
