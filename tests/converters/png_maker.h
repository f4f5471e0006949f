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
    std::vector<uint32_t> rgb_transparent;  // tRNS for an RGB picture: that colour is transparent
    std::vector<std::string> chunks;     // whole chunks (png_chunk) put right after IHDR: gAMA, sRGB, ...
};

std::string make_png(const png_recipe& recipe);

// A PNG decoded to 8-bit grey (the simplified reader), row by row; empty
// when it cannot be read.
std::vector<uint8_t> png_greys(const std::string& png, int* width, int* height);

// Bytes of the PNG's header: bit depth and colour type.
int png_bit_depth(const std::string& png);
int png_color_type(const std::string& png);

// A chunk with its length and checksum.
std::string png_chunk(const std::string& type, const std::string& data);

// Colour chunks as editors write them: gAMA of gamma, sRGB, the cHRM of
// sRGB's primaries, and an iCCP whose profile is only a name and junk.
std::string gama_chunk(double gamma);
std::string srgb_chunk();
std::string chrm_chunk();
std::string iccp_chunk();

// The recipe's rows as its image data holds them before compression: each a
// filter byte (0: none) and its packed samples (not interlaced).
std::string png_raw_rows(const png_recipe& recipe);

// The PNG with its IDAT chunks replaced by one that holds image_data.
std::string with_image_data(const std::string& png, const std::string& image_data);

// A zlib stream of head followed by zeros zero bytes (made a piece at a
// time: a few MB of zeros cost little), with an empty stored block after
// head where flushed.
std::string zlib_stream(const std::string& head, std::size_t zeros = 0, bool flushed = false);
