// HEIC and AVIF pictures for img2vexa, through libheif (heif_reader.cpp;
// heif_reader_none.cpp in a build without it): the file's primary image,
// as stored (libheif's own rotation, mirroring and cropping left out, the
// orientation being the EXIF block's, handed to rows.on_exif before the
// size), with its alpha where it has one, and more than 8 bits a sample
// scaled exactly to 16.  Which of the two a file is, its decoder (libde265
// for HEIC; dav1d or libaom for AVIF) must be in libheif: where it is not,
// the file is damaged in libheif's words.
//
// Bounds (read_limits.h), from the image's header before it is decoded:
// at most READ_MAX_PIXELS pixels, and what decoding holds (the decoded
// planes and the interleaved RGBA, reckoned 8 bytes a pixel, 16 past 8
// bits) within READ_MAX_MEMORY; libheif's own limit on a side, which holds
// every image it makes on the way (a grid's tiles, an overlay's canvas),
// set to 16384, so that none has more than READ_MAX_PIXELS pixels.  A file
// whose top-level boxes run past its end is truncated.
#pragma once

#include "decoded_rows.h"

// Which of the two kinds (the line's KIND) a file of these first bytes is.
enum class heif_kind { heic, avif };

// Reads a HEIC or AVIF (its first bytes included), printing nothing.  True
// when it was read; false with *r saying why: cannot_read, truncated,
// damaged (libheif's words, its own limits' refusals among them),
// too_large, too_much_memory, out_of_memory, no_such_frame (a frame past the first), not_read_here (no libheif in
// this build), or stopped.
bool heif_read_rows(const decoded_read_fn& read, const char* name, heif_kind kind, const decoded_rows& rows,
                    read_result* r);
