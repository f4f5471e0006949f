#include "key_decode.h"

#include "sjis.h"
#include "utf8.h"

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr int32_t MAX_SEQUENCE = 32;   // an escape sequence longer than this is no key

// Scan codes of the printable ASCII characters 20h-7Eh on a US keyboard.
constexpr uint8_t PRINTABLE_SCAN[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  //  !"#$%&'()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 0123456789:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // @ABCDEFGHIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // PQRSTUVWXYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // `abcdefghijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // pqrstuvwxyz{|}~
};

inline uint16_t key_word(uint8_t scan, uint8_t ch) { return static_cast<uint16_t>(scan << 8 | ch); }

// The key word of a single byte below 80h.
uint16_t ascii_key(uint8_t b)
{
    switch (b) {
    case 0x00: return key_word(0x03, 0x00);   // Ctrl+@
    case 0x08: return key_word(0x0E, 0x08);   // Backspace (as many terminals send it)
    case 0x09: return key_word(0x0F, 0x09);   // Tab
    case 0x0D: return key_word(0x1C, 0x0D);   // Enter
    case 0x1B: return key_word(0x01, 0x1B);   // Esc
    case 0x1C: return key_word(0x2B, 0x1C);   // Ctrl+Backslash
    case 0x1D: return key_word(0x1B, 0x1D);   // Ctrl+]
    case 0x1E: return key_word(0x07, 0x1E);   // Ctrl+^
    case 0x1F: return key_word(0x0C, 0x1F);   // Ctrl+_
    case 0x7F: return key_word(0x0E, 0x08);   // Backspace
    default: break;
    }
    if (b < 0x20)   // Ctrl+A to Ctrl+Z: the letter's key
        return key_word(PRINTABLE_SCAN['a' + b - 1 - 0x20], b);
    return key_word(PRINTABLE_SCAN[b - 0x20], b);
}

// The key word of Esc followed by the byte b, for a byte that makes one.
bool alt_key(uint8_t b, uint16_t* key)
{
    uint8_t scan;
    if (b == ESC)
        scan = 0x01;
    else if (b == 0x7F || b == 0x08)
        scan = 0x0E;
    else if (b == 0x0D)
        scan = 0x1C;
    else if (b >= 0x20 && b <= 0x7E)
        scan = PRINTABLE_SCAN[b - 0x20];
    else
        return false;
    if (b == ' ') {
        *key = key_word(0x39, 0x20);   // Alt+Space keeps its character
        return true;
    }
    if (scan >= 0x02 && scan <= 0x0D)   // the top row: Alt+1 ... Alt+= have scan codes of their own
        scan = static_cast<uint8_t>(scan + 0x76);
    *key = key_word(scan, 0);
    return true;
}

enum key_id : uint8_t {
    K_NONE,
    K_F1, K_F2, K_F3, K_F4, K_F5, K_F6, K_F7, K_F8, K_F9, K_F10, K_F11, K_F12,
    K_HOME, K_UP, K_PGUP, K_LEFT, K_RIGHT, K_END, K_DOWN, K_PGDN, K_INS, K_DEL,
};

enum modifier : uint8_t { PLAIN, SHIFT, CTRL, ALT };

// Scan codes of the separate cursor and editing keys: plain (and with
// Shift), with Ctrl, with Alt.
constexpr uint8_t GREY_SCAN[10][3] = {
    {0x47, 0x77, 0x97}, {0x48, 0x8D, 0x98}, {0x49, 0x84, 0x99}, {0x4B, 0x73, 0x9B}, {0x4D, 0x74, 0x9D},
    {0x4F, 0x75, 0x9F}, {0x50, 0x91, 0xA0}, {0x51, 0x76, 0xA1}, {0x52, 0x92, 0xA2}, {0x53, 0x93, 0xA3},
};

uint16_t special_key(key_id id, modifier mod)
{
    if (id >= K_F1 && id <= K_F10) {
        const int i = id - K_F1;
        static constexpr uint8_t BASE[4] = {0x3B, 0x54, 0x5E, 0x68};
        return key_word(static_cast<uint8_t>(BASE[mod] + i), 0);
    }
    if (id == K_F11 || id == K_F12) {
        static constexpr uint8_t BASE[4] = {0x85, 0x87, 0x89, 0x8B};
        return key_word(static_cast<uint8_t>(BASE[mod] + (id - K_F11)), 0);
    }
    const auto& scans = GREY_SCAN[id - K_HOME];
    if (mod == ALT)
        return key_word(scans[2], 0);
    return key_word(mod == CTRL ? scans[1] : scans[0], PLAT_GREY);
}

// The xterm modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
modifier modifier_of(int param)
{
    const int bits = param > 1 ? param - 1 : 0;
    if (bits & (2 | 8))
        return ALT;
    if (bits & 4)
        return CTRL;
    if (bits & 1)
        return SHIFT;
    return PLAIN;
}

key_id letter_key(uint8_t final)
{
    switch (final) {
    case 'A': return K_UP;
    case 'B': return K_DOWN;
    case 'C': return K_RIGHT;
    case 'D': return K_LEFT;
    case 'H': return K_HOME;
    case 'F': return K_END;
    case 'P': return K_F1;
    case 'Q': return K_F2;
    case 'R': return K_F3;
    case 'S': return K_F4;
    default: return K_NONE;
    }
}

key_id tilde_key(int number)
{
    switch (number) {
    case 1: case 7: return K_HOME;
    case 2: return K_INS;
    case 3: return K_DEL;
    case 4: case 8: return K_END;
    case 5: return K_PGUP;
    case 6: return K_PGDN;
    case 11: return K_F1;
    case 12: return K_F2;
    case 13: return K_F3;
    case 14: return K_F4;
    case 15: return K_F5;
    case 17: return K_F6;
    case 18: return K_F7;
    case 19: return K_F8;
    case 20: return K_F9;
    case 21: return K_F10;
    case 23: return K_F11;
    case 24: return K_F12;
    default: return K_NONE;
    }
}

void one_key(plat_keys* keys, uint16_t key)
{
    keys->key[0] = key;
    keys->count = 1;
}

// ESC [ ... or ESC O ...: in[0] is ESC and n >= 2.  Returns the bytes taken;
// -1 when the sequence has not ended yet and complete is 0; 0 when, with
// complete 1, it is ESC [ [ and nothing more (which the caller takes as
// Alt+[).
int32_t decode_sequence(const uint8_t* in, int32_t n, int16_t complete, plat_keys* keys)
{
    const bool ss3 = in[1] == 'O';
    int32_t i = 2;
    if (!ss3 && i < n && in[i] == '[') {   // the Linux console's F1-F5: ESC [ [ A-E
        if (i + 1 >= n)
            return complete ? 0 : -1;
        if (in[i + 1] >= 'A' && in[i + 1] <= 'E')
            one_key(keys, special_key(static_cast<key_id>(K_F1 + (in[i + 1] - 'A')), PLAIN));
        return i + 2;
    }
    int params[4] = {0, 0, 0, 0};
    int count = 0;
    bool digits = false;
    for (; i < n && i < MAX_SEQUENCE; ++i) {
        const uint8_t b = in[i];
        if (b >= '0' && b <= '9') {
            if (count < 4 && params[count] < 1000)
                params[count] = params[count] * 10 + (b - '0');
            digits = true;
        } else if (b == ';') {
            ++count;
        } else if (b >= 0x20 && b <= 0x3F) {
            // other parameter and intermediate bytes: no key of ours has them
        } else {
            break;
        }
    }
    if (i == n || i == MAX_SEQUENCE) {
        if (!complete && i < MAX_SEQUENCE)
            return -1;
        return i;   // cut short or endless: no key
    }
    const uint8_t final = in[i];
    const int32_t used = i + 1;
    if (final < 0x40 || final > 0x7E)
        return i;   // a control byte inside: the sequence ends before it, and makes no key
    const int numbers = digits || count > 0 ? count + 1 : 0;
    key_id id = K_NONE;
    modifier mod = PLAIN;
    if (final == '~' || final == '^' || final == '$') {
        id = tilde_key(params[0]);
        mod = final == '^' ? CTRL : final == '$' ? SHIFT : modifier_of(params[1]);
    } else if (final == 'Z' && !ss3) {
        one_key(keys, key_word(0x0F, 0));   // Shift+Tab
        return used;
    } else if (final == 'M' && ss3) {
        one_key(keys, key_word(0x1C, 0x0D));   // Enter on the keypad
        return used;
    } else {
        id = letter_key(final);
        // ESC [ 1 ; 5 A, or the older ESC O 5 A: the modifier is the last number
        mod = modifier_of(numbers >= 2 ? params[1] : (ss3 ? params[0] : 0));
    }
    if (id != K_NONE)
        one_key(keys, special_key(id, mod));
    return used;
}

}  // namespace

int32_t plat_key_decode(const uint8_t* in, int32_t n, int16_t complete, plat_keys* keys)
{
    keys->count = 0;
    if (n <= 0)
        return 0;
    const uint8_t b = in[0];
    if (b == ESC) {
        if (n == 1) {
            if (!complete)
                return 0;
            one_key(keys, ascii_key(ESC));
            return 1;
        }
        if (in[1] == '[' || in[1] == 'O') {
            if (n == 2 && !complete)
                return 0;
            const int32_t used = n == 2 ? -1 : decode_sequence(in, n, complete, keys);
            if (used > 0)
                return used;
            if (used < 0 && !complete)
                return 0;
            // ESC [ or ESC O and nothing more: Alt+[ or Alt+O
            keys->count = 0;
            uint16_t key = 0;
            alt_key(in[1], &key);
            one_key(keys, key);
            return 2;
        }
        uint16_t key = 0;
        if (alt_key(in[1], &key)) {
            one_key(keys, key);
            return 2;
        }
        one_key(keys, ascii_key(ESC));
        return 1;
    }
    if (b < 0x80) {
        one_key(keys, ascii_key(b));
        return 1;
    }
    uint32_t ch = 0;
    const int32_t len = plat_utf8_next(in, n, &ch);
    if (len < 0) {
        one_key(keys, key_word(0, b));
        return 1;
    }
    if (len == 0) {
        if (!complete)
            return 0;
        return n;   // a character cut short: no key
    }
    uint8_t sjis[2];
    const int16_t bytes = plat_sjis_from_unicode(ch, sjis);
    for (int16_t k = 0; k < bytes; ++k)
        keys->key[k] = key_word(0, sjis[k]);
    keys->count = bytes;
    return len;
}
