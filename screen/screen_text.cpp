/*
 * Turns a caller's text into a checked Shift JIS copy and draws it through the default text
 * instance. Preparation copies or converts the text, then sets up the font, then checks the copy,
 * because the check reads the routine addresses that gr_font_init sets. Drawing relies on those
 * same shared settings, so the font must stay as prepared until the text is drawn. A failed
 * preparation frees its block; a successful one hands the block to its caller.
 */
#include "screen_text.h"

#include <cstdlib>
#include <cstring>

#include "dos_out.h"
#include "sjis.h"
#include "utf8.h"
#include "gr.h"

namespace {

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
        uint32_t ch = 0;
        const int32_t len = plat_utf8_next(p + i, static_cast<int32_t>(n - i), &ch);
        if (len <= 0) {
            plat_printf(PLAT_STDERR, "text is not UTF-8 at byte %lu\n", static_cast<unsigned long>(i + 1));
            std::free(out);
            return nullptr;
        }
        uint8_t code[2];
        // Code point 0 is refused like a character without a code, since a zero byte in the output
        // would end the text early.
        const int16_t bytes = ch == 0 ? 0 : plat_sjis_from_unicode(ch, code);
        if (bytes == 0) {
            plat_printf(PLAT_STDERR, "character U+%04lX has no Shift JIS code\n", static_cast<unsigned long>(ch));
            std::free(out);
            return nullptr;
        }
        for (int16_t k = 0; k < bytes; ++k)
            out[o++] = code[k];
        // Input and output advance separately: U+3042 takes three bytes here (E3 81 82) and gives
        // two (82 A0).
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
        if (!plat_sjis_is_lead(*p)) {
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
        // Steps over the trail byte, which may itself lie in the lead-byte range; the loop's own
        // step then reaches the next character.
        ++p;
    }
    return true;
}

}  // namespace

char* screen_text_prepare(const char* text, int16_t encoding)
{
    char* prepared = nullptr;
    if (encoding == SCREEN_TEXT_UTF8) {
        prepared = to_sjis(text);
    } else {
        size_t n = 0;
        while (text[n] != 0)
            ++n;
        prepared = static_cast<char*>(std::malloc(n + 1));
        if (prepared == nullptr)
            plat_puts(PLAT_STDERR, "out of memory\n");
        else
            std::memcpy(prepared, text, n + 1);
    }
    if (prepared == nullptr)
        return nullptr;
    bool ok = false;
    // Success means only that one of the two routines was found, so drawable still has to check
    // each kind the text uses.
    if (gr_font_init(8, 16) == 0)
        plat_puts(PLAT_STDERR, "no glyphs from the font service\n");
    else
        ok = drawable(prepared);
    if (!ok) {
        std::free(prepared);
        return nullptr;
    }
    return prepared;
}

void screen_text_draw(uint8_t* window, uint16_t x, int16_t y, const char* prepared)
{
    // The named object lasts until the function returns, so the window is still set while gr_puts
    // runs.
    const gr_window_scope on(window);
    gr_puts(x, y, prepared);
}

int16_t screen_text(uint8_t* window, uint16_t x, int16_t y, const char* text, int16_t encoding)
{
    char* prepared = screen_text_prepare(text, encoding);
    if (prepared == nullptr)
        return 0;
    screen_text_draw(window, x, y, prepared);
    std::free(prepared);
    return 1;
}
