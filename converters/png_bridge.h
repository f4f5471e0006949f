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
#include "read_result.h"
#include "vexa.h"

constexpr int PNG_BRIDGE_MAX_SCALE = 8;

// The PNG of a vexa image is small: even at the largest scale with 16-bit
// RGBA and no compression it stays far below this many bytes, which the
// decoder refuses (and a reader of a file need read no further).
constexpr std::size_t PNG_BRIDGE_MAX_BYTES = 64u << 20;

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

// Encodes height rows of levels, stride bytes apart, 2 bits a pixel (the
// leftmost in the first byte's top bits), as a 2-bit palette PNG whose entry
// l is level l's grey.  False only when libpng fails, with its reason in *why.
bool png_bridge_encode_indexed(const uint8_t* rows, uint32_t width, uint32_t height, std::size_t stride,
                               std::vector<uint8_t>* png, std::string* why);

// The grey that the decoder takes a pixel for (R, G, B, A of 16 bits, each
// sample scaled exactly from the file's depth), its alpha laid over white:
// not wide (a file of 8 bits or fewer a sample), at 8 bits, white 255; wide
// (16 bits), at 16 bits, white 65535, the colour first multiplied by its
// alpha.  A colour by sRGB's luma weights; an exact grey stays exact.
uint32_t png_bridge_grey(const uint16_t* rgba, bool wide);

// Decodes PNG bytes into img (its pixels, size, height and width).  True
// when it is a vexa image (*r then ok); false with *r saying why, its line
// naming the file (name): too_many_bytes (PNG_BRIDGE_MAX_BYTES or more,
// before anything else is looked at), wrong_size, not_a_level (the first pixel whose
// grey is none), not_one_level (the first block of more than one level),
// or the row reader's refusal: not a PNG, truncated, a bad checksum or
// damaged.  Nothing is printed.  img is then unchanged.  r may be null.
bool png_bridge_decode(const uint8_t* data, std::size_t n, const char* name, const png_bridge_options& opt,
                       vexa_image* img, read_result* r);

// The row reader's names as the bridge's (png_rows.h).
using png_bridge_read_fn = png_rows_read_fn;
using png_bridge_row_path = png_rows_path;
using png_bridge_rows = png_rows_sink;
constexpr uint32_t PNG_BRIDGE_PIECE = PNG_ROWS_PIECE;

// png_rows_read: true (*r ok) when the whole picture was read; false with
// stopped when rows.on_size said stop, and otherwise the row reader's
// refusal.  Nothing is printed.  r may be null.
bool png_bridge_read_rows(const png_bridge_read_fn& read, const char* name, const png_bridge_rows& rows, read_result* r);
