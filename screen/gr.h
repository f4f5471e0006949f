// Screen graphics: the 4-level screen memory and everything drawn into it.
//
// Layout: 256 bytes per pixel row, four pixels per byte with the leftmost in
// bits 0-1 and the rightmost in bits 6-7; the visible area is 640 x 240
// pixels, bytes 0-159 of rows 0-239.  The byte of pixel (x, y) lies at offset
// (y * 256 + x / 4) mod 65536, x taken as unsigned 16-bit: nothing is clipped,
// and every store stays inside the 65,536-byte window.
//
// A drawing target (gr_screen) names the window that drawing writes: the
// mapped host screen, or a test's array.  The gr_screen_* calls draw on the
// target they are given; the gr_* calls of the same names draw on the
// default target, whose window gr_set_window sets (or gr_window_scope for a
// block of code).  The window belongs to whoever set it: nothing here
// allocates, maps or frees screen memory, and nothing checks that a window
// is set before drawing.
#pragma once

#include <cstdint>

constexpr uint16_t GR_SEGMENT = 0xB000;  // where the window lies on the machine
constexpr int16_t GR_PITCH = 256;        // bytes per pixel row
constexpr int16_t GR_WIDTH = 640;        // visible pixels per row
constexpr int16_t GR_HEIGHT = 240;       // visible rows
constexpr int32_t GR_WINDOW_BYTES = 65536;

// A drawing target: a window of GR_WINDOW_BYTES bytes.
struct gr_screen {
    uint8_t* window;
};

void gr_screen_pset(gr_screen* s, uint16_t x, int16_t y, uint8_t level);
uint8_t gr_screen_pget(const gr_screen* s, uint16_t x, int16_t y);
void gr_screen_put_byte(gr_screen* s, uint16_t x, int16_t y, uint8_t value);
void gr_screen_put_word(gr_screen* s, uint16_t x, int16_t y, uint16_t value);
void gr_screen_put_dword(gr_screen* s, uint16_t x, int16_t y, uint32_t value);
void gr_screen_put_row(gr_screen* s, uint16_t x, int16_t y, const uint8_t* bytes, int32_t n, uint8_t flip);
void gr_screen_box(gr_screen* s, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t level);
void gr_screen_clear(gr_screen* s, uint8_t level);

// The default target, null until a window is set.
extern gr_screen gr_default_screen;

inline void gr_set_window(uint8_t* window) { gr_default_screen.window = window; }
inline uint8_t* gr_window() { return gr_default_screen.window; }

// Sets the default target's window while the scope lasts and puts back the
// one it had before.
class gr_window_scope {
public:
    explicit gr_window_scope(uint8_t* window) : saved_(gr_window()) { gr_set_window(window); }
    ~gr_window_scope() { gr_set_window(saved_); }
    gr_window_scope(const gr_window_scope&) = delete;
    gr_window_scope& operator=(const gr_window_scope&) = delete;

private:
    uint8_t* saved_;
};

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
