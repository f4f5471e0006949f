// The orientation a picture's EXIF block gives (tag 0x0112 of its first
// image directory, IFD0): how its stored rows are turned to show it, 1 (as
// they are) to 8, the numbers of picture_turn_of (picture_geometry.h).
//
//     const int o = exif_orientation(block, n);  // 1 to 8
//
// The block is the TIFF structure a reader finds in the file (a JPEG's
// APP1 after its "Exif\0\0", a PNG's eXIf chunk), from its "II*\0" or
// "MM\0*".  Parsed by libexif (exif_orientation.cpp); a build without it
// (exif_orientation_none.cpp) says 1 for every block, so that a phone's
// photo shows as its rows are stored, often on its side.
//
// Whatever the block holds, the answer is a number: 1 where there is no
// orientation, where the block is damaged or cut short, where the tag's
// value is not a short from 1 to 8, and for a block of more than
// EXIF_MAX_BYTES (left unread).  A picture is never refused for its EXIF.
#pragma once

#include <cstddef>
#include <cstdint>

// The largest block parsed: 1 MiB (a JPEG's APP1 holds at most 64 KiB).
constexpr std::size_t EXIF_MAX_BYTES = std::size_t{1} << 20;

int exif_orientation(const uint8_t* data, std::size_t n);

// Whether this build reads EXIF at all (false: exif_orientation says 1).
bool exif_orientation_read_here();
