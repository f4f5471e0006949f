// Text pictures: one level character per pixel, one line per row.
#include "vexa.h"
#include "vexa_levels.h"
#include "dos_out.h"
#include "text_in.h"

#include <array>
#include <cerrno>
#include <bit>
#include <cstring>


namespace {
constexpr int32_t LINE_BYTES = 128;

// The level of every byte value, as vexa_char_level gives it, already in
// its place for each of the four pixels of a byte: SHIFTED[k][c] is the level
// of c shifted left by 2k.  The bytes that end or change a line (LF, CR),
// end the input (Ctrl-Z) or end a line's text (NUL: nothing after it on its
// line is packed) read as level 0 and carry a mark at bit 8, clear of the
// eight level bits, for packing straight from the reader's buffer.
// (A table of byte pairs would save half the lookups, but its 64 KiB would
// show in every run's memory.)
constexpr uint32_t STOP = 1u << 8;
constexpr std::array<std::array<uint32_t, 256>, 4> SHIFTED = [] {
    std::array<std::array<uint32_t, 256>, 4> t{};
    for (int k = 0; k < 4; ++k) {
        for (int level = 0; level < 4; ++level)
            t[k][static_cast<uint8_t>(vexa_level_chars[level])] = static_cast<uint32_t>(level << (2 * k));
        t[k]['\n'] = STOP;
        t[k]['\r'] = STOP;
        t[k][0x1A] = STOP;  // Ctrl-Z, the end of the input
        t[k][0] = STOP;
    }
    return t;
}();

// The pixel byte of four characters in its low eight bits, and a mark above
// them when one of the four is a stop.
inline uint32_t group_of(const uint8_t* g)
{
    return SHIFTED[0][g[0]] | SHIFTED[1][g[1]] | SHIFTED[2][g[2]] | SHIFTED[3][g[3]];
}

// Packs the line at the start of the n bytes at text, when it is a plain
// one: a line end (LF or CR LF) within its first 124 characters and no other
// carriage return, Ctrl-Z or NUL.  Returns the bytes it took (the line end included), or 0,
// having packed nothing that counts, for any other line, which the line
// reader then takes.  The groups are those of the line reader's buffer: the
// newline and what follows it read as level 0.  Once the image is full the
// rest of the line does not matter.
int32_t pack_plain_line(const char* text, int32_t n, uint8_t* out, int32_t* size)
{
    const auto* g = reinterpret_cast<const uint8_t*>(text);
    const int32_t at = *size;
    const int32_t room = VEXA_MAX_BYTES - at;
    int32_t groups = n / 4 < 31 ? n / 4 : 31;  // whole groups, starting below 124
    if (groups > room)
        groups = room;
    int32_t k = 0;
    // Four groups a step while none of their sixteen characters is a stop.
    // The step after a line of whole steps starts with its end, which is
    // looked at first.
    for (; k + 4 <= groups; k += 4) {
        const uint8_t* four = g + 4 * k;
        const uint32_t a = group_of(four);
        if ((a & STOP) != 0) {
            // Every width makes lines of whole steps, so this is where
            // their ends are met.
            if (four[0] == '\n' || (four[0] == '\r' && four[1] == '\n')) {
                *size = at + k;
                return 4 * k + (four[0] == '\n' ? 1 : 2);
            }
            break;
        }
        const uint32_t b = group_of(four + 4), c = group_of(four + 8), d = group_of(four + 12);
        if (((b | c | d) & STOP) != 0)
            break;
        if constexpr (std::endian::native == std::endian::little) {
            const uint32_t bytes = a | b << 8 | c << 16 | d << 24;
            std::memcpy(out + at + k, &bytes, 4);
        } else {
            out[at + k] = static_cast<uint8_t>(a);
            out[at + k + 1] = static_cast<uint8_t>(b);
            out[at + k + 2] = static_cast<uint8_t>(c);
            out[at + k + 3] = static_cast<uint8_t>(d);
        }
    }
    for (; k < groups; ++k) {
        const uint8_t* four = g + 4 * k;
        const uint32_t v = group_of(four);
        if ((v & STOP) == 0) {
            out[at + k] = static_cast<uint8_t>(v);
            continue;
        }
        int32_t j = 0;
        while ((SHIFTED[0][four[j]] & STOP) == 0)  // one of the four is a stop
            ++j;
        // The line ends at an LF, or a CR LF (the CR dropped); any other CR,
        // and a NUL, are for the line reader.
        int32_t end = 4 * k + j + 1;
        if (four[j] != '\n' && four[j] != '\r')
            return 0;
        if (four[j] == '\r') {
            if (end == n || text[end] != '\n')
                return 0;
            ++end;
        }
        // A group starts while p + 1 < L, L = p + j + 1 with the newline.
        int32_t packed = k;
        if (j > 0)
            out[at + packed++] = static_cast<uint8_t>(v & ((1u << (2 * j)) - 1));
        *size = at + packed;
        return end;
    }
    if (groups == room) {
        *size = at + groups;
        return 4 * groups;
    }
    return 0;
}

// The four characters of every pixel byte, lowest bits first.
constexpr auto CHARS_OF = vexa_byte_table<char>(vexa_level_chars);

// The largest text picture: 576 bytes of four characters, and a newline for
// each of at most 48 rows.
constexpr int32_t TEXT_BYTES = VEXA_MAX_BYTES * 4 + 48;
}  // namespace

namespace {

// Packs the text of the reader's open file into the record, after whatever
// it holds; closes nothing.
void pack_text(vexa_image* img, plat_text_in* in)
{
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
        // Plain lines one after another straight from the buffer, up to a
        // blank line or one that is not plain.
        int32_t avail = 0;
        const char* ahead = plat_text_peek(in, &avail);
        int32_t used = 0;
        while (size < VEXA_MAX_BYTES) {
            const int32_t line = pack_plain_line(ahead + used, avail - used, out, &size);
            used += line;
            if (line == 0 || used == avail || ahead[used] == '\n' || ahead[used] == '\r')
                break;
        }
        if (used > 0) {
            plat_text_take(in, used);
            continue;
        }
        const int32_t taken = plat_text_gets(in, line, LINE_BYTES);
        if (taken == 0)
            break;
        // The line's text is what stands before its first NUL; a NUL byte of
        // the input ends it as the reader's own does.
        const auto* nul = static_cast<const char*>(std::memchr(line, '\0', static_cast<size_t>(taken)));
        const int32_t len = nul != nullptr ? static_cast<int32_t>(nul - line) : taken;
        // A group may reach the NUL behind the text and the byte after it;
        // both read as level 0, so neither what followed a NUL on this line
        // nor an earlier line's leftovers leak in.
        line[len + 1] = '\0';
        const auto* g = reinterpret_cast<const uint8_t*>(line);
        const int32_t groups = (len + 2) / 4;  // groups start at p while p + 1 < len
        const int32_t room = VEXA_MAX_BYTES - size;
        const int32_t take = groups < room ? groups : room;
        auto pack = [](const uint8_t* four) { return static_cast<uint8_t>(group_of(four)); };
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
}

// The result of a load whose file was opened: the record's size looked up.
int16_t loaded(vexa_image* img, const char* name, plat_result* r)
{
    const int16_t found = vexa_lookup_size(img);
    if (r != nullptr) {
        *r = found ? plat_result{} : plat_failed(plat_status::wrong_length, name, 0);
        r->length = found ? -1 : img->size;
    }
    return found;
}

void cannot_open(const char* name, plat_result* r)
{
    if (r != nullptr)
        *r = plat_failed(plat_status::cannot_open, name, errno);
}

}  // namespace

int16_t vexa_load_text_result(vexa_image* img, const char* name, plat_result* r)
{
    plat_text_in* in = plat_text_open(name);
    if (in == nullptr) {
        cannot_open(name, r);
        return 0;
    }
    pack_text(img, in);
    plat_text_close(in);
    return loaded(img, name, r);
}

int16_t vexa_load_text_using(vexa_image* img, const char* name, plat_text_in* reader, plat_result* r)
{
    if (!plat_text_open_in(reader, name)) {
        cannot_open(name, r);
        return 0;
    }
    pack_text(img, reader);
    plat_text_end(reader);
    return loaded(img, name, r);
}

int16_t vexa_load_text(vexa_image* img, const char* name)
{
    plat_result r;
    const int16_t loaded = vexa_load_text_result(img, name, &r);
    plat_report_result(r);
    return loaded;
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
