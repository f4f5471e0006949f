/*
 * Looks a key up by its virtual key code first and falls back to the character it types only when
 * no sequence belongs to it. sequence_of picks the final byte and number, put_sequence writes them
 * with the modifier, and put_utf8 encodes a plain character. The one thing carried between calls
 * is a waiting high surrogate, so events must come in typed order with the same state object;
 * every event other than a first half leaves it empty.
 */
#include "console_keys.h"

namespace {

constexpr uint8_t ESC = 0x1B;

// Virtual key codes of the keys that send sequences.
enum : uint16_t {
    VK_TAB = 0x09,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
    VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
    VK_INSERT = 0x2D, VK_DELETE = 0x2E,
    VK_2 = 0x32,
    VK_F1 = 0x70, VK_F12 = 0x7B,
};

// How a key's sequence is written: ESC [ <final> (ESC O for F1-F4), or
// ESC [ <number> ~.
struct sequence {
    uint8_t final;     // 0: none; '~' for the numbered ones
    uint8_t number;
    bool ss3;          // ESC O when no modifier is held
};

sequence sequence_of(uint16_t vk)
{
    switch (vk) {
    case VK_UP: return {'A', 0, false};
    case VK_DOWN: return {'B', 0, false};
    case VK_RIGHT: return {'C', 0, false};
    case VK_LEFT: return {'D', 0, false};
    case VK_HOME: return {'H', 0, false};
    case VK_END: return {'F', 0, false};
    case VK_INSERT: return {'~', 2, false};
    case VK_DELETE: return {'~', 3, false};
    case VK_PRIOR: return {'~', 5, false};
    case VK_NEXT: return {'~', 6, false};
    default: break;
    }
    if (vk >= VK_F1 && vk <= VK_F1 + 3)
        return {static_cast<uint8_t>('P' + (vk - VK_F1)), 0, true};
    if (vk > VK_F1 + 3 && vk <= VK_F12) {
        static constexpr uint8_t NUMBERS[8] = {15, 17, 18, 19, 20, 21, 23, 24};
        // F5 has index 0 and F12 index 7; F8, 0x77, has 0x77 - 0x70 - 4 = 3 and so number 19. The
        // numbers skip 16 and 22, which is why they are listed and not computed.
        return {'~', NUMBERS[vk - VK_F1 - 4], false};
    }
    return {0, 0, false};
}

// Writes one or two digits, so value must stay below 100; the largest passed here are 24 for F12
// and 8 for all modifiers together.
int32_t put_number(uint8_t* out, int32_t at, int value)
{
    if (value >= 10)
        out[at++] = static_cast<uint8_t>('0' + value / 10);
    out[at++] = static_cast<uint8_t>('0' + value % 10);
    return at;
}

int32_t put_sequence(const sequence& q, int modifier, uint8_t* out)
{
    int32_t at = 0;
    out[at++] = ESC;
    if (q.ss3 && modifier == 1) {
        out[at++] = 'O';
        out[at++] = q.final;
        return at;
    }
    out[at++] = '[';
    if (q.final == '~') {
        at = put_number(out, at, q.number);
    } else if (modifier > 1) {
        // The modifier is the second parameter, so a sequence that ends in a letter needs a 1 to
        // fill the first place.
        out[at++] = '1';
    }
    if (modifier > 1) {
        out[at++] = ';';
        at = put_number(out, at, modifier);
    }
    out[at++] = q.final;
    return at;
}

int32_t put_utf8(uint32_t c, uint8_t* out)
{
    if (c < 0x80) {
        out[0] = static_cast<uint8_t>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<uint8_t>(0xC0 | c >> 6);
        out[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<uint8_t>(0xE0 | c >> 12);
        out[1] = static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<uint8_t>(0xF0 | c >> 18);
    out[1] = static_cast<uint8_t>(0x80 | (c >> 12 & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F));
    out[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    return 4;
}

}  // namespace

int32_t console_key_bytes(const console_key_event& e, console_key_state* s, uint8_t* out)
{
    const bool shift = (e.state & CONSOLE_SHIFT) != 0;
    const bool ctrl = (e.state & (CONSOLE_LEFT_CTRL | CONSOLE_RIGHT_CTRL)) != 0;
    const bool altgr = (e.state & CONSOLE_RIGHT_ALT) != 0 && ctrl;
    const bool alt = (e.state & CONSOLE_LEFT_ALT) != 0 || ((e.state & CONSOLE_RIGHT_ALT) != 0 && !altgr);

    const sequence q = sequence_of(e.vk);
    if (q.final != 0) {
        s->high = 0;
        // Shift+Alt+Delete has 1 + 1 + 2 = 4 and gives ESC [ 3 ; 4 ~. The longest result, a
        // modified F5 to F12, takes 7 bytes and fits CONSOLE_KEY_MAX.
        const int modifier = 1 + (shift ? 1 : 0) + (alt ? 2 : 0) + (ctrl ? 4 : 0);
        return put_sequence(q, modifier, out);
    }
    if (e.vk == VK_TAB && shift && !ctrl && !alt) {
        s->high = 0;
        out[0] = ESC;
        out[1] = '[';
        out[2] = 'Z';
        return 3;
    }

    uint32_t c = e.ch;
    if (c >= 0xD800 && c <= 0xDBFF) {
        s->high = e.ch;
        return 0;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) {
        if (s->high == 0)
            return 0;   // the second half of a pair whose first half never came
        // D83D then DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        c = 0x10000 + ((static_cast<uint32_t>(s->high) - 0xD800) << 10) + (c - 0xDC00);
    }
    s->high = 0;
    // This comes before the test for no character, since here 0 is a byte to send. Ctrl+2 counts
    // only when the layout gives it no character of its own.
    if (ctrl && !altgr && (e.vk == VK_SPACE || (e.vk == VK_2 && c == 0)))
        c = 0;   // Ctrl+Space, Ctrl+2: NUL
    else if (c == 0)
        return 0;
    int32_t at = 0;
    if (alt)
        out[at++] = ESC;
    return at + put_utf8(c, out + at);
}
