// JPEG pictures read row by row, for img2vexa: the one place that knows
// libjpeg (jpeg_reader.cpp; jpeg_reader_none.cpp in a build without it).
//
// A JPEG much larger than what it is made into may be decoded already
// reduced (libjpeg's DCT scaling, 1/2 to 1/8), as on_size asks.  Memory
// stays at a few rows of the reduced picture, except for a file of many
// scans (progressive, or one scan a component), where the decoder holds the
// whole picture's coefficients (two bytes a sample of each component, as
// stored: about 36 MB for a 4000 x 3000 colour photo of the usual 4:2:0
// sampling).
//
// Whatever a file says, a reading stays bounded (read_limits.h), each
// refusal a result (read_result.h) whose line names the file:
// - more than 65500 pixels a side (the most libjpeg takes): too large;
// - coefficients of more than READ_MAX_MEMORY: refused after on_size, from
//   the header, before they are allocated; libjpeg's own memory is held to
//   the same bound;
// - scans that together cover the picture's blocks more than 64 times:
//   damaged, refused at the scan that would pass it, before its data is
//   decoded (libjpeg's own progressive script covers them 5 or 6 times);
// - junk where a marker must be (between segments, after a scan's data,
//   where a restart marker must come): damaged, in libjpeg's words once it
//   finds the marker, or at once when the junk (or a run of FF fill bytes)
//   goes on past 64 KiB, however long it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "read_result.h"

// A source of bytes: up to n bytes into buf, the count (0 at the end), -1
// when the read fails.
using jpeg_read_fn = std::function<int32_t(uint8_t* buf, int32_t n)>;

struct jpeg_rows {
    // Where set, before on_size, the TIFF block of the file's EXIF (the
    // first APP1 segment that begins "Exif\0\0", that header left out),
    // where it has one before its frame.
    std::function<void(const uint8_t* data, std::size_t n)> on_exif;
    // Once, before any row, with the picture's width and height: the
    // reduction to decode at (1, 2, 4 or 8), or 0 to stop (the reader then
    // returns false with read_status::stopped: the caller knows why).
    std::function<int(uint32_t width, uint32_t height)> on_size;
    // Then for y = 0 .. ceil(height / reduction) - 1 in order: that many
    // times ceil(width / reduction) pixels of R, G, B, A, each an 8-bit
    // sample v as v * 257 (a grey JPEG's grey in all three), A = 65535.
    std::function<void(uint32_t y, const uint16_t* rgba)> on_row;
};

// Reads a JPEG from read (its first bytes included), printing nothing.  True
// when the whole picture was read (*r then ok); false with *r saying why,
// its line naming the file (name): cannot_read (a read error), truncated,
// damaged (libjpeg's words, or the reader's), too_large, too_much_memory,
// not_read_here (no JPEG reader in this build), or stopped when on_size
// said stop.  r may be null.
bool jpeg_read_rows(const jpeg_read_fn& read, const char* name, const jpeg_rows& rows, read_result* r);
