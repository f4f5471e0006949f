// The four colours of -map:@FILE, read from a palette file: a GIMP palette
// ("GIMP Palette" on its first line, then lines "R G B name"), a JASC
// palette ("JASC-PAL", "0100", the count, then lines "R G B"), or lines of
// RRGGBB (each perhaps after a #).  The kind is known by the first line
// alone; the file's name (its extension) is not looked at.
//
//     std::array<uint32_t, 4> map;
//     std::string why;
//     if (!img2vexa_read_palette("greens.gpl", &map, &why)) ... why: "greens.gpl has 5 colours, not 4"
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The largest palette file read: a palette of four colours is far smaller.
constexpr std::size_t IMG2VEXA_PALETTE_MAX_BYTES = 64 * 1024;

// The colours of the file at path as 0xRRGGBB, lightest level's first, into
// *map.  False, with *why a line naming the file (as given) and what is
// wrong, when it cannot be read, is larger than IMG2VEXA_PALETTE_MAX_BYTES,
// has a line that is not a colour, or has other than four colours.
bool img2vexa_read_palette(const char* path, std::array<uint32_t, 4>* map, std::string* why);

// The same of the file's bytes (text), name standing for the file.
bool img2vexa_parse_palette(const std::string& text, const char* name, std::array<uint32_t, 4>* map,
                            std::string* why);

// The value of a hexadecimal digit (either case), -1 for any other
// character: for colours written RRGGBB, here and in -map's list.
int img2vexa_hex_value(char c);
