// UTF-8, read a character at a time: what turns a terminal's bytes (the
// key decoder, key_decode.h) and a text to draw (screen_text.h) into
// Unicode characters, which Shift JIS then codes (sjis.h).  Only
// well-formed UTF-8 is taken.  Nothing here prints.
#pragma once

#include <cstdint>

// The UTF-8 character at the front of in[0..n): its length (1 to 4) with
// the character in *ch; 0 when the n bytes are the start of a character that
// goes on past them; -1 when they start no well-formed character (an
// overlong form, a surrogate, a character past U+10FFFF, a stray byte).
int32_t plat_utf8_next(const uint8_t* in, int32_t n, uint32_t* ch);
