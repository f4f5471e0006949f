// The host's conversion of the Shift JIS code page (CP932) to Unicode, one
// double-byte code at a time: iconv on POSIX, code page 932 on Windows.  The
// machine layer builds its tables from it once (sjis.h); nothing else calls
// it.
//
//     if (host_cp932_open()) { ... host_cp932_pair(lead, trail) ...; host_cp932_close(); }
//
// Single-byte codes and the conversion back to Shift JIS are not here: the
// machine layer does them from its own tables.
#pragma once

#include <cstdint>

constexpr uint32_t HOST_NO_CHAR = 0xFFFFFFFFu;

// Prepares the converter; false when the host has none for CP932.
bool host_cp932_open();

// The Unicode character of the double-byte code lead:trail, or HOST_NO_CHAR
// when the code page maps it to none.  Only between open and close.
uint32_t host_cp932_pair(uint8_t lead, uint8_t trail);

void host_cp932_close();
