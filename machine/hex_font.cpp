#include "hex_font.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t CHARS = 65536;   // the glyphs kept: the Basic Multilingual Plane

struct glyph_entry {
    uint16_t ch;
    uint8_t width;                       // 8 or 16
    uint8_t bits[PLAT_HEX_GLYPH_BYTES];  // rows top down
};

}  // namespace

// The glyphs kept, in order of their characters, each character once: the
// memory grows with the glyphs a font holds, not with the characters there
// could be.
struct plat_hex_font {
    glyph_entry* glyphs;
    int32_t count;
    int32_t room;
};

namespace {

inline int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Room for one more glyph; false when memory ran out.
bool grow(plat_hex_font* f)
{
    if (f->count < f->room)
        return true;
    const int32_t room = f->room == 0 ? 256 : f->room * 2;
    auto* more = static_cast<glyph_entry*>(std::realloc(f->glyphs, static_cast<size_t>(room) * sizeof(glyph_entry)));
    if (more == nullptr)
        return false;
    f->glyphs = more;
    f->room = room;
    return true;
}

enum line_result { LINE_BAD, LINE_KEPT, LINE_PASSED, LINE_NO_MEMORY };

// One line "XXXX:hex digits" without its line end.  Glyphs outside the
// Basic Multilingual Plane and glyphs wider than 16 dots are valid lines
// that the service has no use for.  LINE_BAD for a line of any other form.
line_result parse_line(plat_hex_font* f, const char* p, const char* end)
{
    uint32_t ch = 0;
    int digits = 0;
    for (; p < end && *p != ':'; ++p, ++digits) {
        const int v = hex_value(*p);
        if (v < 0 || digits == 6)
            return LINE_BAD;
        ch = ch << 4 | static_cast<uint32_t>(v);
    }
    if (p == end || digits < 4)
        return LINE_BAD;
    ++p;
    const auto n = end - p;
    if (n == 0 || n % 32 != 0 || n > 128)
        return LINE_BAD;
    uint8_t bytes[64];
    for (long i = 0; i < n / 2; ++i) {
        const int hi = hex_value(p[2 * i]);
        const int lo = hex_value(p[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return LINE_BAD;
        bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    if (ch >= CHARS || n > 64)
        return LINE_PASSED;
    if (!grow(f))
        return LINE_NO_MEMORY;
    glyph_entry& g = f->glyphs[f->count++];
    g.ch = static_cast<uint16_t>(ch);
    g.width = static_cast<uint8_t>(n == 32 ? 8 : 16);
    std::memset(g.bits, 0, sizeof g.bits);
    std::memcpy(g.bits, bytes, static_cast<size_t>(n / 2));
    return LINE_KEPT;
}

// Puts the glyphs in order of their characters; of two lines for one
// character the later one counts.  Fonts come sorted, which is checked
// first.
void order(plat_hex_font* f)
{
    glyph_entry* const g = f->glyphs;
    bool sorted = true;
    for (int32_t i = 1; i < f->count && sorted; ++i)
        sorted = g[i - 1].ch < g[i].ch;
    if (sorted)
        return;
    std::stable_sort(g, g + f->count, [](const glyph_entry& a, const glyph_entry& b) { return a.ch < b.ch; });
    int32_t kept = 0;
    for (int32_t i = 0; i < f->count; ++i) {
        if (i + 1 < f->count && g[i + 1].ch == g[i].ch)
            continue;   // a later line for the same character follows
        g[kept++] = g[i];
    }
    f->count = kept;
}

void release(plat_hex_font* f)
{
    if (f != nullptr)
        std::free(f->glyphs);
    std::free(f);
}

}  // namespace

plat_hex_font* plat_hex_font_parse(const char* text, int32_t size, int32_t* bad_line)
{
    auto* f = static_cast<plat_hex_font*>(std::calloc(1, sizeof(plat_hex_font)));
    if (f == nullptr) {
        *bad_line = -1;
        return nullptr;
    }
    int32_t line = 0;
    int32_t glyphs = 0;
    const char* p = text;
    const char* const stop = text + size;
    while (p < stop) {
        ++line;
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(stop - p)));
        if (eol == nullptr)
            eol = stop;
        const char* end = eol;
        if (end > p && end[-1] == '\r')
            --end;
        if (end > p) {
            const line_result r = parse_line(f, p, end);
            if (r == LINE_BAD || r == LINE_NO_MEMORY) {
                *bad_line = r == LINE_BAD ? line : -1;
                release(f);
                return nullptr;
            }
            ++glyphs;
        }
        p = eol + 1;
    }
    if (glyphs == 0) {
        *bad_line = 0;
        release(f);
        return nullptr;
    }
    order(f);
    return f;
}

int plat_hex_font_glyph(const plat_hex_font* f, uint32_t ch, const uint8_t** bits)
{
    if (ch >= CHARS)
        return 0;
    const glyph_entry* lo = f->glyphs;
    const glyph_entry* hi = f->glyphs + f->count;
    const glyph_entry* at = std::lower_bound(lo, hi, ch, [](const glyph_entry& g, uint32_t c) { return g.ch < c; });
    if (at == hi || at->ch != ch)
        return 0;
    *bits = at->bits;
    return at->width;
}

void plat_hex_font_free(plat_hex_font* f) { release(f); }
