// The bridge between vexa images and PNG pictures.
//
// Out: a 2-bit greyscale PNG (colour type 0, bit depth 2) whose greys are the
// levels' (vexa_levels.h), each pixel a scale x scale block; or, indexed, a
// 2-bit palette PNG (colour type 3) whose entry l is level l's grey, each
// pixel its level, which pixel editors keep to those four colours.
//
// In: any valid PNG (grey of 1 to 16 bits, RGB, palette with or without
// transparency, grey or RGB with alpha, interlaced or not), its samples as
// the file stores them (no gAMA, sRGB, iCCP or cHRM chunk changes them),
// turned into grey with its alpha laid over white.  Every grey must be a
// level's exact grey (at 16 bits, exactly the 16-bit grey), and each scale x
// scale block one level; with quantise, each block takes the level nearest
// to its mean grey.  The picture's size over the scale must be a vexa
// image's.  A file whose image data inflates to more than its rows, or with
// a pixel past the end of its palette, is damaged.
//
// Beneath the decoder, the PNG row reader (png_rows.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "png_rows.h"
#include "vexa.h"

constexpr int PNG_BRIDGE_MAX_SCALE = 8;

struct png_bridge_options {
    int scale = 1;          // 1 to PNG_BRIDGE_MAX_SCALE
    bool reverse = false;   // level l read or written as 3 - l
    bool quantise = false;  // reading: the nearest level, not only exact greys
    bool indexed = false;   // writing: a 2-bit palette PNG of the levels' greys
};

// Encodes the loaded image as PNG bytes (img's reverse flag is not looked
// at: opt.reverse decides).  False only when libpng fails (out
// of memory), with its reason in *why.
bool png_bridge_encode(const vexa_image* img, const png_bridge_options& opt, std::vector<uint8_t>* png,
                       std::string* why);

// Encodes height rows of grey samples, stride bytes apart, as a grey PNG of
// bit_depth 2 or 8 (a 2-bit row's leftmost pixel in its first byte's top
// bits).  False only when libpng fails, with its reason in *why.
bool png_bridge_encode_grey(const uint8_t* rows, uint32_t width, uint32_t height, std::size_t stride, int bit_depth,
                            std::vector<uint8_t>* png, std::string* why);

// Decodes PNG bytes into img (its pixels, size, height and width).  1 when
// it is a vexa image; 0 after one line on standard error that names the
// file (name): not a PNG, truncated, a bad checksum, damaged, a wrong size, a
// grey that is not a level, a block of more than one level.  img is then
// unchanged.
int16_t png_bridge_decode(const uint8_t* data, std::size_t n, const char* name, const png_bridge_options& opt,
                          vexa_image* img);

// The row reader's names as the bridge's (png_rows.h).
using png_bridge_read_fn = png_rows_read_fn;
using png_bridge_row_path = png_rows_path;
using png_bridge_rows = png_rows_sink;
constexpr uint32_t PNG_BRIDGE_PIECE = PNG_ROWS_PIECE;

// The row reader's failure on standard error, one line through the front-ends' reporter
// (tool_report.h); nothing for a success or where on_size stopped the reading.
void png_bridge_report(const png_rows_result& r);

// png_rows_read, its failure said (png_bridge_report).
inline bool png_bridge_read_rows(const png_bridge_read_fn& read, const char* name, const png_bridge_rows& rows)
{
    png_rows_result r;
    if (png_rows_read(read, name, rows, &r))
        return true;
    png_bridge_report(r);
    return false;
}
