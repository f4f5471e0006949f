#include "tools/screen_text.h"

#include <cstdlib>

#include "platform/dos_out.h"
#include "platform/sjis.h"
#include "screen/gr.h"

namespace {

inline bool is_lead(uint8_t b) { return (b >= 0x80 && b <= 0x9F) || b >= 0xE0; }

// The next UTF-8 character of p, its length in *len; PLAT_NO_CHAR when the
// bytes there are no well-formed character.
uint32_t next_utf8(const uint8_t* p, int* len)
{
    const uint8_t b = p[0];
    if (b < 0x80) {
        *len = 1;
        return b;
    }
    int n;
    uint32_t ch;
    uint32_t least;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2, ch = b & 0x1Fu, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3, ch = b & 0x0Fu, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4, ch = b & 0x07u, least = 0x10000;
    } else {
        return PLAT_NO_CHAR;
    }
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return PLAT_NO_CHAR;
        ch = ch << 6 | (p[i] & 0x3Fu);
    }
    if (ch < least || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
        return PLAT_NO_CHAR;
    *len = n;
    return ch;
}

// The Shift JIS form of a UTF-8 text, in a block of the C heap; null with a
// message when it has none.
char* to_sjis(const char* text)
{
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    size_t n = 0;
    while (p[n] != 0)
        ++n;
    // No character grows: one byte stays one, and every longer one gives at most two.
    auto* out = static_cast<uint8_t*>(std::malloc(n + 1));
    if (out == nullptr) {
        plat_puts(PLAT_STDERR, "out of memory\n");
        return nullptr;
    }
    size_t o = 0;
    for (size_t i = 0; i < n;) {
        int len = 0;
        const uint32_t ch = next_utf8(p + i, &len);
        if (ch == PLAT_NO_CHAR) {
            plat_printf(PLAT_STDERR, "text is not UTF-8 at byte %lu\n", static_cast<unsigned long>(i + 1));
            std::free(out);
            return nullptr;
        }
        uint8_t code[2];
        const int16_t bytes = ch == 0 ? 0 : plat_sjis_from_unicode(ch, code);
        if (bytes == 0) {
            plat_printf(PLAT_STDERR, "character U+%04lX has no Shift JIS code\n", static_cast<unsigned long>(ch));
            std::free(out);
            return nullptr;
        }
        for (int16_t k = 0; k < bytes; ++k)
            out[o++] = code[k];
        i += static_cast<size_t>(len);
    }
    out[o] = 0;
    return reinterpret_cast<char*>(out);
}

// Checks that every character of a Shift JIS text is complete and has a
// routine to read its glyph.
bool drawable(const char* text)
{
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    for (; *p != 0; ++p) {
        if (!is_lead(*p)) {
            if (gr_single_reader == 0) {
                plat_puts(PLAT_STDERR, "no single-byte glyphs of 8 x 16 dots from the font service\n");
                return false;
            }
            continue;
        }
        if (p[1] == 0) {
            plat_printf(PLAT_STDERR, "text ends in the middle of a double-byte character (lead byte %02Xh)\n", *p);
            return false;
        }
        if (gr_double_reader == 0) {
            plat_puts(PLAT_STDERR, "no double-byte glyphs of 16 x 16 dots from the font service\n");
            return false;
        }
        ++p;
    }
    return true;
}

}  // namespace

int16_t screen_text(uint8_t* window, uint16_t x, int16_t y, const char* text, int16_t encoding)
{
    char* converted = nullptr;
    if (encoding == SCREEN_TEXT_UTF8) {
        converted = to_sjis(text);
        if (converted == nullptr)
            return 0;
        text = converted;
    }
    int16_t ok = 0;
    if (gr_font_init(8, 16) == 0)
        plat_puts(PLAT_STDERR, "no glyphs from the font service\n");
    else if (drawable(text))
        ok = 1;
    if (ok) {
        gr_set_window(window);
        gr_puts(x, y, text);
    }
    std::free(converted);
    return ok;
}
