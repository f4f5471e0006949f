// A vexa image from bytes handed over in pieces, and its pixels as RGB rows:
// what the desktop's image loader (io_vexa.cpp) does with a file, apart
// from the image library of the desktop so that a test or a fuzz target can
// call it without one.
//
//     vexa_image img;
//     vexa_pixbuf_start(&img);
//     vexa_pixbuf_gather(&img, piece, n);       // as often as pieces come
//     plat_result r;
//     if (vexa_pixbuf_finish(&img, &r))
//         vexa_pixbuf_rgb_rows(&img, rgb, rowstride);
//     else
//         plat_result_text(r, line, sizeof line);  // "the file is 575 bytes, ..."
//
// The bytes are read by the rule vexa_load_result keeps for a file: the
// byte count selects the size (576 bytes 48 x 48, 256 32 x 32, 384 64 x 24),
// a longer file is read as its first 576 bytes, and any other count is
// refused (wrong_length).  Only the first 576 bytes are kept, however many
// come.  The loader is told no file name: the refusal names "the file".
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos_out.h"
#include "vexa.h"

inline constexpr const char* VEXA_PIXBUF_NAME = "the file";

// An empty image, ready to gather bytes (img->size counts those kept).
void vexa_pixbuf_start(vexa_image* img);

// The next n bytes of the file.
void vexa_pixbuf_gather(vexa_image* img, const uint8_t* bytes, std::size_t n);

// The height and width for the bytes gathered: true, or false with *r
// saying why (wrong_length, the count in r->length; r may be null).
bool vexa_pixbuf_finish(vexa_image* img, plat_result* r);

// The image's pixels as 8-bit RGB, each level the grey every picture of the
// levels uses (vexa_levels.h: level 0 white to 3 black; the reverse flag
// applied), row y at rgb + y * rowstride.  The bytes of a row past its
// 3 * width are left as they are.
void vexa_pixbuf_rgb_rows(const vexa_image* img, uint8_t* rgb, std::size_t rowstride);
