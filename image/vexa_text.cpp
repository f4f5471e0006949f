// Text pictures: one level character per pixel, one line per row.
#include "vexa.h"
#include "dos_out.h"
#include "text_in.h"

#include <array>
#include <cstring>

namespace {
constexpr int32_t LINE_BYTES = 128;

// The two levels of every pair of bytes, as vexa_char_level gives them, the
// first byte's in the low bits, the pair read as first | second << 8: a
// group of four characters packs by two lookups.
// Only pairs with a level character in them are not 0, so only those are
// filled in (which keeps the work at compile time small).
constexpr std::array<uint8_t, 65536> PAIR_LEVELS = [] {
    std::array<uint8_t, 65536> t{};
    for (int level = 1; level < 4; ++level) {
        const auto c = static_cast<uint8_t>(vexa_level_chars[level]);
        for (int other = 0; other < 256; ++other) {
            t[static_cast<size_t>(c | other << 8)] |= static_cast<uint8_t>(level);
            t[static_cast<size_t>(other | c << 8)] |= static_cast<uint8_t>(level << 2);
        }
    }
    return t;
}();

// The four characters of every pixel byte, lowest bits first.
constexpr std::array<std::array<char, 4>, 256> CHARS_OF = [] {
    std::array<std::array<char, 4>, 256> t{};
    for (int v = 0; v < 256; ++v) {
        for (int k = 0; k < 4; ++k)
            t[v][k] = vexa_level_chars[(v >> (2 * k)) & 3];
    }
    return t;
}();

// The largest text picture: 576 bytes of four characters, and a newline for
// each of at most 48 rows.
constexpr int32_t TEXT_BYTES = VEXA_MAX_BYTES * 4 + 48;
}  // namespace

int16_t vexa_load_text(vexa_image* img, const char* name)
{
    plat_text_in* in = plat_text_open(name);
    if (in == nullptr) {
        plat_printf(PLAT_STDERR, "cannot open %s\n", name);
        return 0;
    }
    // Packing continues after whatever the record holds, but never past its
    // last pixel byte; once that is full nothing more is read, so an endless
    // input ends too.
    if (img->size < 0)
        img->size = 0;
    char line[LINE_BYTES + 1];
    uint8_t* const out = img->pixels;
    int32_t size = img->size;
    while (size < VEXA_MAX_BYTES) {
        // A line of a newline alone packs nothing.
        plat_text_skip_line_ends(in);
        // Every character taken counts, NUL bytes too (level 0 like any
        // other byte that is not a level character).
        const int32_t len = plat_text_gets(in, line, LINE_BYTES);
        if (len == 0)
            break;
        // A group may reach the NUL behind the text and the byte after it;
        // both read as level 0, so no earlier line's leftovers leak in.
        line[len + 1] = '\0';
        const auto* g = reinterpret_cast<const uint8_t*>(line);
        const int32_t groups = (len + 2) / 4;  // groups start at p while p + 1 < len
        const int32_t room = VEXA_MAX_BYTES - size;
        const int32_t take = groups < room ? groups : room;
        auto pack = [](const uint8_t* four) {
            return static_cast<uint8_t>(PAIR_LEVELS[four[0] | four[1] << 8] | PAIR_LEVELS[four[2] | four[3] << 8] << 4);
        };
        int32_t i = 0;
        for (; i + 2 <= take; i += 2, g += 8) {
            out[size + i] = pack(g);
            out[size + i + 1] = pack(g + 4);
        }
        if (i < take)
            out[size + i] = pack(g);
        size += take;
    }
    img->size = size;
    plat_text_close(in);
    return vexa_lookup_size(img);
}

void vexa_print_text(vexa_image* img)
{
    // The whole picture is formed here and handed to standard output at
    // once: four characters a byte from a table, a reversed level being the
    // level of the byte's complement.
    const int32_t row_bytes = img->width / 4;
    const uint8_t flip = img->reverse_f != 0 ? 0xFF : 0x00;
    char text[TEXT_BYTES];
    int32_t used = 0;
    for (int32_t r = 0; r < img->height; ++r) {
        const uint8_t* row = img->pixels + (r * img->width) / 4;
        if (used + row_bytes * 4 + 1 > TEXT_BYTES) {
            plat_write(PLAT_STDOUT, text, used);
            used = 0;
        }
        for (int32_t c = 0; c < row_bytes; ++c) {
            std::memcpy(text + used, CHARS_OF[row[c] ^ flip].data(), 4);
            used += 4;
        }
        text[used++] = '\n';
    }
    plat_write(PLAT_STDOUT, text, used);
}
