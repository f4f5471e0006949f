// Shift JIS codes against Unicode characters, after the CP932 table: the
// single-byte codes are ASCII (00h-7Fh) and the half-width katakana
// (A1h-DFh); the double-byte codes are lead byte x 256 + trail byte.
#pragma once

#include <cstdint>

constexpr uint32_t PLAT_NO_CHAR = 0xFFFFFFFFu;

// The Unicode character of a code: 00h-FFh are single-byte codes, every
// larger value a double-byte code.  PLAT_NO_CHAR when the table has none.
// The double-byte half of the table comes from the C library's CP932
// converter and is built on the first call.
uint32_t plat_sjis_to_unicode(uint16_t code);

// 1 when the double-byte half of the table is there (the C library had a
// CP932 converter), else 0.
int16_t plat_sjis_double_ready();

// The Shift JIS bytes of a Unicode character: the number of bytes stored in
// out (1 or 2), or 0 when the character has no code.
int16_t plat_sjis_from_unicode(uint32_t ch, uint8_t out[2]);
