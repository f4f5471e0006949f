// Shift JIS codes against Unicode characters, after the CP932 table: the
// single-byte codes are ASCII (00h-7Fh) and the half-width katakana
// (A1h-DFh); the double-byte codes are lead byte x 256 + trail byte, lead
// bytes 81h-9Fh and E0h-FCh, trail bytes 40h-FCh but 7Fh.  And the UTF-8
// decoding that turns a terminal's bytes and the text to draw into
// characters.
//
// The double-byte half of the table is built once, on the first call that
// needs it, from the host's code page conversion (host_codepage.h: iconv on
// POSIX, code page 932 on Windows).  When the host has none, only the
// single-byte codes are known.  Nothing here prints.
#pragma once

#include <cstdint>

constexpr uint32_t PLAT_NO_CHAR = 0xFFFFFFFFu;

// The Unicode character of a code: 00h-FFh are single-byte codes, every
// larger value a double-byte code.  PLAT_NO_CHAR when the table has none.
// The double-byte half of the table comes from the host's CP932 conversion
// and is built on the first call that needs it.
uint32_t plat_sjis_to_unicode(uint16_t code);

// 1 when the double-byte half of the table is there (the host has a CP932
// conversion), else 0.
int16_t plat_sjis_double_ready();

// The Shift JIS bytes of a Unicode character: the number of bytes stored in
// out (1 or 2), or 0 when the character has no code.
int16_t plat_sjis_from_unicode(uint32_t ch, uint8_t out[2]);

// The lead bytes of double-byte codes as the machine's text output takes
// them: 80h-9Fh and E0h-FFh.
inline bool plat_sjis_is_lead(uint8_t b) { return (b >= 0x80 && b <= 0x9F) || b >= 0xE0; }

// The UTF-8 character at the front of in[0..n): its length (1 to 4) with
// the character in *ch; 0 when the n bytes are the start of a character that
// goes on past them; -1 when they start no well-formed character (an
// overlong form, a surrogate, a character past U+10FFFF, a stray byte).
int32_t plat_utf8_next(const uint8_t* in, int32_t n, uint32_t* ch);
