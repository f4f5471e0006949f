// Shift JIS codes against Unicode characters, after the CP932 table: the
// single-byte codes are ASCII (00h-7Fh) and the half-width katakana
// (A1h-DFh); the double-byte codes are lead byte x 256 + trail byte, lead
// bytes 81h-9Fh and E0h-FCh, trail bytes 40h-FCh but 7Fh.  (UTF-8 is read
// by utf8.h.)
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
