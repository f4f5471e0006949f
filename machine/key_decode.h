// Turning the bytes that a terminal sends into the key words that the
// machine's keyboard reports: scan code in the high byte, character byte in
// the low byte.
//
//     plat_keys keys;
//     int32_t used = plat_key_decode(bytes, n, complete, &keys);
//     // 0: wait for more bytes (or call again with complete 1 once none come)
//
// - Printable ASCII, Enter, Tab, Backspace, Esc and the control characters
//   give the scan code of their key on a US keyboard and their character.
// - F1-F12 give the scan code with character byte 0, with Shift, Ctrl or Alt
//   their own scan codes as the machine has them.
// - The separate cursor and editing keys (arrows, Home, End, Page Up, Page
//   Down, Insert, Delete) give the scan code with character byte E0h, as the
//   extended keyboard functions report them (the standard functions turn the
//   E0h into 0); with Ctrl their Ctrl scan codes, with Alt their Alt scan
//   codes and character byte 0.
// - Esc followed by a printable character is that key with Alt.
// - A UTF-8 character becomes its Shift JIS bytes, one key each with scan
//   code 0; one with no Shift JIS code gives no key.  A byte of 80h or more
//   that starts no UTF-8 character is a key by itself with scan code 0.
//
// It keeps no state and reads nothing: the keyboard (keyboard.h) holds the
// bytes and decides when no more will come.  An escape sequence of no key
// it knows is taken to its final byte and gives no key.
#pragma once

#include <cstdint>

constexpr uint8_t PLAT_GREY = 0xE0;   // character byte of the separate cursor and editing keys

struct plat_keys {
    uint16_t key[2];
    int16_t count;      // 0 for bytes that make no key (an unknown sequence)
};

// Decodes the key at the front of in[0..n).  Returns the number of bytes
// that it took, at least 1 when n > 0, and the keys they make.  Returns 0,
// taking nothing, when the bytes may be the start of a longer sequence that
// has not arrived yet and complete is 0; with complete 1 the bytes are taken
// as they are.
int32_t plat_key_decode(const uint8_t* in, int32_t n, int16_t complete, plat_keys* keys);
