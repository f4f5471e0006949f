// A vexa image cut out of the screen memory, and the screen's visible area
// as a picture of greys: the inverse of vexa_draw, and what vexascreen's
// png and grab modes (and the studio's core) make of a screen.
//
//     vexa_screen_grab(window, x, y, vexa_size_named("48x48"), false, &img);
//     std::vector<uint8_t> greys = vexa_screen_greys(rows, pitch, 2, false, &w, &h);
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vexa.h"

// The picture of size's rectangle whose top-left pixel is at (x, y) of the
// 65,536-byte window, into img (its size, height, width and pixels; the
// reverse flag untouched): every pixel found as drawing finds it
// (gr_screen_pget, the coordinates formed in 16-bit arithmetic as
// vexa_draw forms them), so that a picture drawn anywhere comes back byte
// for byte, wrapping included.  With reverse, level l is taken as 3 - l.
void vexa_screen_grab(const uint8_t* window, int16_t x, int16_t y, const vexa_size_row* size, bool reverse,
                      vexa_image* img);

// The visible area (GR_HEIGHT rows of GR_WIDTH pixels, the first at rows,
// each pitch bytes after the one before) as 8-bit greys, one byte a pixel
// (VEXA_GREY), each screen pixel a scale x scale block, or scale wide and
// 2 x scale high when tall; its width and height into *width and *height.
std::vector<uint8_t> vexa_screen_greys(const uint8_t* rows, std::size_t pitch, int scale, bool tall, int* width,
                                       int* height);
