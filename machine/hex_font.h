// Bitmap fonts in the hex format of GNU Unifont: one glyph a line,
// "XXXX:" (four to six hex digits of the character) and then the glyph's 16
// rows in hex digits, 32 digits for a glyph 8 dots wide or 64 for one 16
// dots wide.  A line may end in CR LF; empty lines are passed over; of two
// lines for one character the later one counts.
//
//     plat_hex_font* f = plat_hex_font_parse(text, size, &bad_line);
//     width = plat_hex_font_glyph(f, ch, &bits);
//     plat_hex_font_free(f);
//
// It parses text already in memory: finding and reading the font file is the
// font service's (font_service.h), and it prints nothing.
#pragma once

#include <cstdint>

constexpr int PLAT_HEX_GLYPH_BYTES = 32;   // 16 rows of up to 16 dots

struct plat_hex_font;

// Parses a whole font held in text[0..size).  Glyphs outside the Basic
// Multilingual Plane and glyphs wider than 16 dots are valid lines that are
// not kept.  Null when the text is not a font: *bad_line is then the number
// (from 1) of the first line that is not a glyph line, 0 when the text holds
// no glyph at all, or -1 when memory ran out.
plat_hex_font* plat_hex_font_parse(const char* text, int32_t size, int32_t* bad_line);

// The glyph of a Unicode character: its width (8 or 16) with the rows in
// *bits (one byte a row for 8 dots, two for 16), or 0 when the font has none.
int plat_hex_font_glyph(const plat_hex_font* f, uint32_t ch, const uint8_t** bits);

void plat_hex_font_free(plat_hex_font* f);
