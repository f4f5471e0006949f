// img2vexa in the studio's core: a PNG or JPEG decoded once by the
// project's readers (png_rows.h, jpeg_reader.h) and kept, then made into a
// vexa image by the picture core (picture.h) for any of img2vexa's option
// words, with img2vexa's messages.
//
//     core_picture* p = core_decode(bytes, n, "face.jpg");   // null: refused, the line on stderr
//     core_import(p, words, count, &img);                    // as `img2vexa WORDS face.jpg out.vxa`
//     core_picture_free(p);
//
// A JPEG is decoded at the reduction img2vexa's default options read it at
// (its DCT scaling); options that make img2vexa read it at another decode
// it again from the bytes kept, and keep that.  The pixels are kept at 8
// bits a sample where every sample of the picture has 8 bits' worth, up to
// READ_MAX_MEMORY bytes (read_limits.h): the rows of a larger picture are
// not kept, and an import that needs its sums anew reads the bytes again
// as img2vexa does, in a few rows' memory.
//
// The sums of the last few imports of other sizes, fits and level maps are
// kept with the picture: an import whose words change only what comes
// after them (the dither, -normalise, -gamma, -bg, -r) makes its image
// from them, in the target's pixels' time; one that asks for a size, fit,
// -levels or -map's colours not among them takes the rows again.  With
// the greys' levels (the default) it takes each pixel's linear light
// instead, kept by the first such import (4 bytes a pixel, up to
// READ_MAX_MEMORY bytes): it sums that, and reads no pixel again.
#pragma once

#include <cstdint>

#include "picture_input.h"
#include "vexa.h"

struct core_picture;

// The most bytes a picture's rows are kept in (READ_MAX_MEMORY unless set):
// the tests set a small bound to see a picture read again.
void core_set_kept_most(uint64_t bytes);
// The most bytes a picture's light is kept in (READ_MAX_MEMORY unless set):
// the tests set a small bound to see the rows taken again.
void core_set_light_most(uint64_t bytes);

// Decodes a picture; null after img2vexa's line on standard error (empty,
// neither PNG nor JPEG, truncated, damaged, no pixels, too large, ...).
core_picture* core_decode(const uint8_t* bytes, int n, const char* name);
void core_picture_free(core_picture* p);
uint32_t core_picture_width(const core_picture* p);
uint32_t core_picture_height(const core_picture* p);
picture_format core_picture_format(const core_picture* p);
// How many times the picture has been decoded (1 after core_decode): what
// the tests count to see a decode reused.
int core_picture_decodes(const core_picture* p);
// How many pixels imports have taken from the picture's rows (kept or read
// again), into a run or its light: what the tests count to see an option
// change sum the light kept.
uint64_t core_picture_pixels_read(const core_picture* p);

// The vexa image of img2vexa's option words (as typed: "-size:32x32",
// "-fill", ...) into img.  False after img2vexa's line on standard error:
// a bad word's (the first line of its usage error; the usage line alone
// for a word that is no option), or the picture's (more than 4 colours for
// -levels:rank, a failed decode again).
bool core_import(core_picture* p, const char* const* words, int count, vexa_image* img);

// Decode, import with no words, free: what img2vexa does with a file and
// its defaults.
bool core_import_bytes(const uint8_t* bytes, int n, const char* name, vexa_image* img);
