/*
 * Decodes one character: the lead byte gives the length and top bits, each later byte adds six
 * more, and *ch is written only on success.
 */
#include "utf8.h"

int32_t plat_utf8_next(const uint8_t* in, int32_t n, uint32_t* ch)
{
    if (n <= 0)
        return 0;
    const uint8_t b = in[0];
    if (b < 0x80) {
        *ch = b;
        return 1;
    }
    // The second byte's range rules out overlong forms, surrogates and
    // characters past U+10FFFF.
    int32_t len;
    uint8_t lo = 0x80;
    uint8_t hi = 0xBF;
    uint32_t c;
    // C0 and C1 are left to the final else: they could only code values below 0x80.
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2, c = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, c = b & 0x0Fu;
        if (b == 0xE0)
            lo = 0xA0;
        if (b == 0xED)
            hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, c = b & 0x07u;
        if (b == 0xF0)
            lo = 0x90;
        if (b == 0xF4)
            hi = 0x8F;
    } else {
        return -1;
    }
    for (int32_t k = 1; k < len; ++k) {
        // Reached only once the earlier bytes have passed: with n = 2, E2 82 gives 0 but E0 80
        // gives -1.
        if (k == n)
            return 0;
        const uint8_t t = in[k];
        if (t < (k == 1 ? lo : 0x80) || t > (k == 1 ? hi : 0xBF))
            return -1;
        // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
        c = c << 6 | (t & 0x3Fu);
    }
    *ch = c;
    return len;
}
