// What a picture reader may take for one picture, and the results that say
// a picture is past it.  img2vexa and png2vexa read files that anyone may
// have made, so a header alone never decides how much memory or work a
// reading takes: a picture whose pixels, memory or decoding work would pass
// these bounds is refused before the reader commits to it, with one line
// that names the file (read_result.h), and the program ends with status 2.
#pragma once

#include <cstdint>

#include "read_result.h"

// The most pixels a picture may have (width x height, as the file states).
constexpr uint64_t READ_MAX_PIXELS = 1ull << 28;

// The most memory, in bytes, that reading one picture may hold at once for
// whole-picture buffers (an interlaced PNG's stored image, a progressive
// JPEG's coefficients): 256 MiB.
constexpr uint64_t READ_MAX_MEMORY = 256ull << 20;

// "NAME is too large: W x H pixels (at most MOST)", MOST saying the bound,
// as in "268435456 pixels" or "65500 pixels a side".
read_result read_too_large(const char* name, uint64_t width, uint64_t height, const char* most);

// "NAME needs more than N MiB to read", N being READ_MAX_MEMORY in MiB.
read_result read_too_much_memory(const char* name);

