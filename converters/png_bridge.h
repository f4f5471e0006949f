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
// Beneath the decoder, png_bridge_read_rows reads any PNG row by row from a
// source of bytes, holding one row at a time (an interlaced picture whole,
// at the file's own depth: its last pass completes the first row).  What it
// holds grows with the image data that has come, never with the header
// alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

// A source of bytes: reads up to n bytes into buf, returns the count (0 at the end), -1 on a read error.
using png_bridge_read_fn = std::function<int32_t(uint8_t* buf, int32_t n)>;

// The most pixels of a row that on_pixels is handed at once.
constexpr uint32_t PNG_BRIDGE_PIECE = 4096;

// What the row reader hands on.  on_size is called once, before any row, with the picture's
// width and height; returning false stops the reading (the reader then returns false and prints
// nothing: the caller has said why).  on_row is then called for y = 0 .. height - 1 in order with
// width pixels of four 16-bit samples each, R, G, B, A: the values as stored in the file (no gamma
// of any chunk applied), scaled exactly to 16 bits (v * 65535 / (2^bit_depth - 1), so 8-bit v
// becomes v * 257); grey in all three of R, G, B; palette entries expanded; tRNS applied; A = 65535
// where the file has no alpha.
//
// Where on_pixels is set it is called in place of on_row: row y in pieces, on_pixels(y, x, n, rgba)
// for x = 0 and on, each piece n pixels (at most PNG_BRIDGE_PIECE) from where the last ended, up to
// the width.  A row is handed on whole or not at all: a palette index past the palette is found
// before its first piece.  Read so, a row costs the reader no more than a piece's RGBA.
//
// Where on_rows is set too, rows of at most PNG_BRIDGE_PIECE / 2 pixels are handed on several at
// a time, so that a narrow picture does not pay a call for each of its pixels: on_rows(y, count,
// rgba) with count whole rows from row y, one after another, at most PNG_BRIDGE_PIECE pixels in
// all.  The rows before a fault are handed on before the reader returns.
//
// Who reads the rows of a picture that is not interlaced: libpng's row reader, or the reader
// itself, unfiltering the rows it has inflated (automatic: where a stored row is short, so that
// libpng's cost for each row does not outweigh its pixels).  Both hand on the same rows and come
// to the same verdict on every file; the choice is there for the tests and the fuzz target that
// hold them to it.
enum class png_bridge_row_path { automatic, libpng, own };

struct png_bridge_rows {
    std::function<bool(uint32_t width, uint32_t height)> on_size;
    std::function<void(uint32_t y, const uint16_t* rgba)> on_row;
    std::function<void(uint32_t y, uint32_t x, uint32_t n, const uint16_t* rgba)> on_pixels;
    std::function<void(uint32_t y, uint32_t count, const uint16_t* rgba)> on_rows;
    png_bridge_row_path path = png_bridge_row_path::automatic;
};

// Reads a PNG from read and hands its rows to rows.  True when the whole picture was read;
// false after one line on standard error that names the file (name): not a PNG, truncated, a bad
// checksum, damaged (the same messages as png_bridge_decode), or when on_size said stop.
//
// Rows are handed on as they are read, so a false may follow rows already given (a file cut
// short after them, a bad checksum in a later chunk).  A read error (-1) is "cannot read NAME",
// and a lack of memory "out of memory reading NAME".  read is called with n of at most 65536 and
// must not return more than n; an exception from read, on_size, on_row or on_pixels passes
// through to the caller once the reader has let go of what it holds.
//
// Any size a PNG can state is read (on_size decides), and memory follows the image data as it
// comes: nothing is made for the rows until the data of the first has been inflated, so a
// header that states millions of pixels a row over a few bytes of data costs those bytes.  Then
// it is a few stored rows (libpng's and the reader's) and the row's RGBA (with on_pixels, a
// piece's); an interlaced picture adds its stored passes, held as they come: 36 MB for an 8-bit
// RGB 4000 x 3000.  One whose passes would pass READ_MAX_MEMORY is refused after on_size, before
// any of its data is read, with "NAME needs more than 256 MiB to read".
bool png_bridge_read_rows(const png_bridge_read_fn& read, const char* name, const png_bridge_rows& rows);
