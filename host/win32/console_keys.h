// Turning a console's key event (virtual key, character, state of the
// Shift, Ctrl and Alt keys) into the bytes that an xterm sends for the same
// key, so that one decoder (key_decode.h) serves terminals and consoles.
//
// - F1-F4 give ESC O P ... ESC O S, F5-F12 ESC [ 15 ~ ... ESC [ 24 ~, the
//   arrows ESC [ A-D, Home and End ESC [ H and ESC [ F, Insert, Delete,
//   Page Up and Page Down ESC [ 2 ~, 3 ~, 5 ~, 6 ~.  With Shift, Alt or
//   Ctrl held they carry xterm's modifier number: ESC [ 1 ; 5 A for Ctrl+Up,
//   ESC [ 15 ; 2 ~ for Shift+F5.  Shift+Tab gives ESC [ Z.
// - A key with a character gives the character in UTF-8, after an ESC when
//   Alt is held (AltGr, which the console reports as right Alt with Ctrl,
//   only composes the character).  Ctrl+Space and Ctrl+2 give the NUL byte.
//   A character outside the basic plane comes as two events (its surrogate
//   halves) and gives its bytes with the second.
// - Every other key (Shift, Ctrl, Alt themselves, Caps Lock, ...) gives
//   nothing.
#pragma once

#include <cstdint>

// Control key state bits, as the console reports them.
constexpr uint32_t CONSOLE_RIGHT_ALT = 0x0001;
constexpr uint32_t CONSOLE_LEFT_ALT = 0x0002;
constexpr uint32_t CONSOLE_RIGHT_CTRL = 0x0004;
constexpr uint32_t CONSOLE_LEFT_CTRL = 0x0008;
constexpr uint32_t CONSOLE_SHIFT = 0x0010;

struct console_key_event {
    uint16_t vk;       // the virtual key code
    uint16_t ch;       // the UTF-16 code unit the key types, 0 for none
    uint32_t state;    // CONSOLE_* bits
};

// What a key sequence has left over from one event to the next.
struct console_key_state {
    uint16_t high = 0;   // the first half of a surrogate pair, 0 for none
};

// The most bytes one event gives.
constexpr int32_t CONSOLE_KEY_MAX = 8;

// The bytes of a key being pressed, into out[0..CONSOLE_KEY_MAX): their
// number, 0 for a key that gives none.
int32_t console_key_bytes(const console_key_event& e, console_key_state* s, uint8_t* out);
