#include "hex_font.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t CHARS = 65536;   // the glyphs kept: the Basic Multilingual Plane

}  // namespace

struct plat_hex_font {
    uint8_t width[CHARS];                         // 0 (no glyph), 8 or 16
    uint8_t bits[CHARS][PLAT_HEX_GLYPH_BYTES];    // rows top down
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

// One line "XXXX:hex digits" without its line end.  Glyphs outside the
// Basic Multilingual Plane and glyphs wider than 16 dots are valid lines
// that the service has no use for.  false for a line of any other form.
bool parse_line(plat_hex_font* f, const char* p, const char* end)
{
    uint32_t ch = 0;
    int digits = 0;
    for (; p < end && *p != ':'; ++p, ++digits) {
        const int v = hex_value(*p);
        if (v < 0 || digits == 6)
            return false;
        ch = ch << 4 | static_cast<uint32_t>(v);
    }
    if (p == end || digits < 4)
        return false;
    ++p;
    const auto n = end - p;
    if (n == 0 || n % 32 != 0 || n > 128)
        return false;
    uint8_t bytes[64];
    for (long i = 0; i < n / 2; ++i) {
        const int hi = hex_value(p[2 * i]);
        const int lo = hex_value(p[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    if (ch >= CHARS || n > 64)
        return true;
    f->width[ch] = static_cast<uint8_t>(n == 32 ? 8 : 16);
    std::memcpy(f->bits[ch], bytes, static_cast<size_t>(n / 2));
    return true;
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
            if (!parse_line(f, p, end)) {
                *bad_line = line;
                std::free(f);
                return nullptr;
            }
            ++glyphs;
        }
        p = eol + 1;
    }
    if (glyphs == 0) {
        *bad_line = 0;
        std::free(f);
        return nullptr;
    }
    return f;
}

int plat_hex_font_glyph(const plat_hex_font* f, uint32_t ch, const uint8_t** bits)
{
    if (ch >= static_cast<uint32_t>(CHARS) || f->width[ch] == 0)
        return 0;
    *bits = f->bits[ch];
    return f->width[ch];
}

void plat_hex_font_free(plat_hex_font* f) { std::free(f); }
