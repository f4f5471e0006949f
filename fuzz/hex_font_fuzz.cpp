// The hex font parser on arbitrary text.  Whatever it takes in, a font it
// returns holds exactly the glyphs of the plain lines ("XXXX:" and 32 or 64
// hex digits) for characters named once, with their rows as written, and no
// glyph for a character that no line names.
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz_io.h"
#include "hex_font.h"

namespace {

bool all_hex(const std::string& s)
{
    for (char c : s) {
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0)
            return false;
    }
    return true;
}

struct glyph {
    int width;
    std::vector<uint8_t> rows;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t n)
{
    const char* text = reinterpret_cast<const char*>(data);
    int32_t bad_line = 12345;
    plat_hex_font* f = plat_hex_font_parse(text, static_cast<int32_t>(n), &bad_line);
    if (f == nullptr) {
        FUZZ_CHECK(bad_line >= -1);
        return 0;
    }

    // The plain lines, and how often each character is named by any line.
    std::map<uint32_t, glyph> plain;
    std::map<uint32_t, int> named;
    size_t at = 0;
    while (at < n) {
        size_t end = at;
        while (end < n && text[end] != '\n')
            ++end;
        std::string line(text + at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0 || colon > 6 || !all_hex(line.substr(0, colon)))
            continue;
        const uint32_t ch = static_cast<uint32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
        ++named[ch];
        const std::string digits = line.substr(colon + 1);
        if (colon != 4 || (digits.size() != 32 && digits.size() != 64) || !all_hex(digits))
            continue;
        glyph g{digits.size() == 32 ? 8 : 16, {}};
        for (size_t i = 0; i < digits.size(); i += 2)
            g.rows.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
        plain[ch] = g;
    }
    for (const auto& [ch, g] : plain) {
        if (named[ch] != 1)
            continue;
        const uint8_t* bits = nullptr;
        FUZZ_CHECK(plat_hex_font_glyph(f, ch, &bits) == g.width);
        FUZZ_CHECK(std::memcmp(bits, g.rows.data(), g.rows.size()) == 0);
    }
    // A character no line names has no glyph.
    for (uint32_t ch : {0x0u, 0x41u, 0x3042u, 0xFFFFu, 0x10000u}) {
        const uint8_t* bits = nullptr;
        if (named.count(ch) == 0)
            FUZZ_CHECK(plat_hex_font_glyph(f, ch, &bits) == 0);
    }
    plat_hex_font_free(f);
    return 0;
}
