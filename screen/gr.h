// Screen graphics: the 4-level screen memory and everything drawn into it.
//
// Layout: 256 bytes per pixel row, four pixels per byte with the leftmost in
// bits 0-1 and the rightmost in bits 6-7; the visible area is 640 x 240
// pixels, bytes 0-159 of rows 0-239.  The byte of pixel (x, y) lies at offset
// (y * 256 + x / 4) mod 65536, x taken as unsigned 16-bit: nothing is clipped,
// and every store stays inside the 65,536-byte window.
#pragma once

#include <cstdint>

constexpr uint16_t GR_SEGMENT = 0xB000;  // where the window lies on the machine
constexpr int16_t GR_PITCH = 256;        // bytes per pixel row
constexpr int16_t GR_WIDTH = 640;        // visible pixels per row
constexpr int16_t GR_HEIGHT = 240;       // visible rows
constexpr int32_t GR_WINDOW_BYTES = 65536;

// The screen memory that every drawing routine writes: a window of
// GR_WINDOW_BYTES bytes (the mapped host screen, or a test's array).
void gr_set_window(uint8_t* window);
uint8_t* gr_window();

void gr_pset(uint16_t x, int16_t y, uint8_t level);
// The level of the pixel at (x, y), addressed as gr_pset addresses it.
uint8_t gr_pget(uint16_t x, int16_t y);
void gr_put_byte(uint16_t x, int16_t y, uint8_t value);
void gr_put_word(uint16_t x, int16_t y, uint16_t value);
void gr_put_dword(uint16_t x, int16_t y, uint32_t value);
// Draws a row of n packed bytes (4 n pixels, leftmost in bits 0-1) with its
// first pixel at (x, y), each byte's bits complemented first when flip is
// 0xFF: the same as a gr_pset of every pixel, but a screen byte that the row
// covers whole is stored at once, and only the bytes at the row's two ends
// that it shares with other pixels are merged bit by bit.
void gr_put_row(uint16_t x, int16_t y, const uint8_t* bytes, int32_t n, uint8_t flip);
void gr_box(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t level);
void gr_clear(uint8_t level);

// Text drawn with the font service's glyphs, and key input.
#include "gr_text.h"
