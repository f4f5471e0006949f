// WebP pictures for img2vexa, through libwebp and libwebpdemux
// (webp_reader.cpp; webp_reader_none.cpp in a build without them): lossy,
// lossless, with or without alpha, and animations, of which the frame asked
// for (rows.frame, from 1) is composed on the canvas as the file's
// blending and disposal say (libwebpdemux's animation decoder).  The
// file's EXIF chunk goes to rows.on_exif, before the size.
//
// Bounds (read_limits.h): the file at most READ_MAX_MEMORY bytes; the
// canvas at most READ_MAX_PIXELS pixels, and what decoding holds (a still
// picture's 4 bytes a pixel and the decoder's rows; an animation's two
// canvases and a frame) within READ_MAX_MEMORY, both reckoned from the
// header before anything is decoded; the frames decoded to reach frame N
// at most DECODED_MAX_WORK pixels.
#pragma once

#include "decoded_rows.h"

// Reads a WebP (its first bytes included), printing nothing.  True when the
// frame was read; false with *r saying why: cannot_read, truncated,
// damaged, too_large, too_much_memory, out_of_memory, no_such_frame,
// not_read_here (no libwebp in this build), or stopped.
bool webp_read_rows(const decoded_read_fn& read, const char* name, const decoded_rows& rows, read_result* r);
