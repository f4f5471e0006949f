// BMP pictures for img2vexa, through SDL2's BMP loader (bmp_reader.cpp;
// bmp_reader_none.cpp in a build without SDL2), which reads 1, 4, 8, 16,
// 24 and 32 bits a pixel, RLE4 and RLE8, top-down and bottom-up, and
// alpha where the header gives an alpha mask (BITMAPV4 and V5 headers;
// for 32 bits without masks, SDL takes the fourth byte as alpha unless it
// is 0 in every pixel).  SDL needs no video for it: only its surfaces.
//
// The header is read here first, so that a picture past the bounds
// (read_limits.h) is refused before SDL allocates: more than
// READ_MAX_PIXELS pixels, or SDL's surface of it (1 byte a pixel up to 8
// bits, else as stored) past READ_MAX_MEMORY; a file whose header, or whose
// uncompressed pixels, it cuts short is truncated; a compression other than
// none, RLE8, RLE4 or bit fields is damaged.  Each field of the pixels
// (5 or 6 bits of a 16-bit BMP, say) is scaled exactly to 16 bits.
#pragma once

#include "decoded_rows.h"

// Reads a BMP (its first bytes included), printing nothing.  True when it
// was read; false with *r saying why: cannot_read, truncated, damaged
// (SDL's words), too_large, too_much_memory, out_of_memory, no_such_frame
// (a frame past the first), not_read_here (no SDL2 in this build), or
// stopped.
bool bmp_read_rows(const decoded_read_fn& read, const char* name, const decoded_rows& rows, read_result* r);
