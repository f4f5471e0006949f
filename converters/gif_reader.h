// GIF pictures for img2vexa, through giflib (gif_reader.cpp;
// gif_reader_none.cpp in a build without it).
//
// The frame asked for (rows.frame, from 1) is composed as a viewer shows it:
// the logical screen, transparent at the start, and each frame from the
// first drawn over it in its own rectangle (its transparent index leaving
// what is under it), then put away by its disposal method (left, cleared to
// transparent as browsers clear "to the background", or put back as it
// was) before the next.  Interlaced frames are put in their rows' places.
//
// A reading stays bounded whatever the file says (read_limits.h): a screen
// of more than READ_MAX_PIXELS pixels is refused before anything is
// allocated, and one whose canvas (4 bytes a pixel, twice over for a frame
// that puts back what it covered) would pass READ_MAX_MEMORY likewise; the
// frames decoded to reach the one asked for may cover at most
// DECODED_MAX_WORK pixels in all.  A frame past the last is refused with the
// number of frames the file has.
#pragma once

#include <cstdint>

#include "decoded_rows.h"

// Reads a GIF (its first bytes included), printing nothing.  True when the
// frame was read; false with *r saying why: cannot_read, truncated,
// damaged (giflib's words), too_large, too_much_memory, no_such_frame,
// not_read_here (no giflib in this build), or stopped.
bool gif_read_rows(const decoded_read_fn& read, const char* name, const decoded_rows& rows, read_result* r);
