// png2vexa's reader on random and mutated PNG files, exact and quantised,
// at every scale where the picture's size fits, and at two where it need
// not.  Whatever it reads must be a vexa image that goes out to a PNG and
// back to the same bytes (quantised, the exact reading's image where there
// is one); whatever it refuses, it refuses with one line naming the file.
//
// The row reader beneath it reads the same bytes twice: handed them all at
// once with its rows taken whole, and a few at a time with its rows taken
// in pieces or gathered several at a time; one of the two readings has
// libpng unfilter a plain picture's rows, the other the reader itself.  The
// readings must agree row for row and word for word (those before a fault
// too), give every row in order after the size, and refuse as the decoder
// does (which may stop sooner, at a size that is no vexa image's).  An
// eXIf chunk's block comes at most once, before the size, as the file's own
// bytes.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_io.h"
#include "trickle.h"
#include "png_bridge.h"
#include "vexa.h"

// The same row reader untraced, under a name of its own (CMakeLists.txt).
bool png_plain_rows_read(const png_rows_read_fn& read, const char* name, const png_rows_sink& rows,
                         read_result* result);

namespace {

// A reader's result as the line a program would print for it: made once
// into a buffer that holds any line of a reading here (read_result_line
// makes it twice, to size its string first).
FUZZ_UNTRACED std::string said(const read_result& r)
{
    char line[2 * READ_DETAIL_BYTES + 64];
    const int32_t n = read_result_text(r, line, static_cast<int32_t>(sizeof line));
    FUZZ_CHECK(n >= 0 && n < static_cast<int32_t>(sizeof line));
    return n == 0 ? std::string() : std::string(line, static_cast<size_t>(n)) + "\r\n";
}

FUZZ_UNTRACED void check_refusal(const std::string& err)
{
    FUZZ_CHECK(err.compare(0, 2, "in") == 0 || err.compare(0, 6, "cannot") == 0);
    FUZZ_CHECK(err.size() >= 2 && err.compare(err.size() - 2, 2, "\r\n") == 0);
    FUZZ_CHECK(err.find("\r\n") == err.size() - 2);
}

// Whether two results say the same: their every part alike, so that their
// lines are too, without the cost of making them (each a formatting).
FUZZ_UNTRACED bool same_text(const char* a, const char* b)
{
    return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}
FUZZ_UNTRACED bool same_result(const read_result& a, const read_result& b)
{
    return a.status == b.status && same_text(a.name, b.name) && same_text(a.kind, b.kind) && a.err == b.err &&
           a.width == b.width && a.height == b.height && a.x == b.x && a.y == b.y && a.value == b.value &&
           a.white == b.white && std::strcmp(a.detail, b.detail) == 0;
}

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The decoder's line that the row reader has no counterpart of (quantised,
// it takes every grey).
bool size_line(const std::string& err) { return has(err, " pixels; a vexa image"); }

struct rows_read {
    bool ok = false;
    bool stopped = false;  // at a size too large to fuzz
    read_result why;
    std::string line;  // why, as said
    std::string err;   // what the reader printed (nothing), then line
    uint64_t hash = 14695981039346656037u;  // of every row handed on
    uint32_t rows = 0;
};

// FNV-1a over the pixels, each its four samples as one word, on from h.
FUZZ_UNTRACED uint64_t hash_pixels(uint64_t h, const uint16_t* rgba, uint32_t pixels)
{
    for (const uint16_t* p = rgba; p < rgba + 4 * static_cast<size_t>(pixels); p += 4) {
        const uint64_t word = static_cast<uint64_t>(p[0]) << 48 | static_cast<uint64_t>(p[1]) << 32 |
                              static_cast<uint64_t>(p[2]) << 16 | p[3];
        h = (h ^ word) * 1099511628211u;
    }
    return h;
}

// How the rows are taken: whole (on_row), in pieces (on_pixels), or
// gathered several at a time where the reader does (on_rows).
enum class taken { whole, in_pieces, gathered };

// What one reading hands on, checked and hashed as it comes.  The checks
// are untraced (FUZZ_UNTRACED), and the reader's callbacks only pass their
// arguments on to them.
struct row_checks {
    rows_read out;
    int sizes = 0;
    uint32_t width = 0, height = 0;
    uint32_t x_next = 0;  // where the row taken in pieces goes on
    const uint8_t* data = nullptr;  // the file, for the eXIf block's bytes
    size_t n = 0;
    int exifs = 0;

    FUZZ_UNTRACED void exif(const uint8_t* block, size_t k)
    {
        FUZZ_CHECK(sizes == 0 && ++exifs == 1 && k > 0);
        const std::string chunk = "eXIf" + std::string(reinterpret_cast<const char*>(block), k);
        FUZZ_CHECK(std::string(reinterpret_cast<const char*>(data), n).find(chunk) != std::string::npos);
    }
    FUZZ_UNTRACED bool size(uint32_t w, uint32_t h)
    {
        ++sizes;
        width = w, height = h;
        // The work an input may ask for: a narrow picture of a piece's
        // pixels, or a row or two of three pieces (rows in pieces).
        const uint64_t pixels = static_cast<uint64_t>(w) * h;
        out.stopped = pixels > (h <= 2 ? 3 * PNG_BRIDGE_PIECE : PNG_BRIDGE_PIECE);
        return !out.stopped;
    }
    FUZZ_UNTRACED void rows(uint32_t y, uint32_t count, const uint16_t* rgba)
    {
        FUZZ_CHECK(sizes == 1 && y == out.rows && count >= 1 && y + count <= height);
        FUZZ_CHECK(static_cast<uint64_t>(count) * width <= PNG_BRIDGE_PIECE);
        out.hash = hash_pixels(out.hash, rgba, count * width);
        out.rows += count;
    }
    FUZZ_UNTRACED void pixels(uint32_t y, uint32_t x, uint32_t k, const uint16_t* rgba)
    {
        FUZZ_CHECK(sizes == 1 && y == out.rows && y < height);
        FUZZ_CHECK(x == x_next && k >= 1 && k <= PNG_BRIDGE_PIECE && x + k <= width);
        out.hash = hash_pixels(out.hash, rgba, k);
        x_next = x + k;
        if (x_next == width)
            ++out.rows, x_next = 0;
    }
    FUZZ_UNTRACED void row(uint32_t y, const uint16_t* rgba)
    {
        FUZZ_CHECK(sizes == 1 && y == out.rows && y < height);
        ++out.rows;
        out.hash = hash_pixels(out.hash, rgba, width);
    }
    // Once the reading has ended.
    FUZZ_UNTRACED void ended()
    {
        FUZZ_CHECK(x_next == 0);  // no row handed on in part
        FUZZ_CHECK(sizes <= 1);
        if (out.ok) {
            FUZZ_CHECK(sizes == 1 && out.rows == height && out.err.empty());
        } else if (out.stopped) {
            FUZZ_CHECK(out.rows == 0 && out.err.empty());
        } else {
            check_refusal(out.err);
        }
    }
};

// Reads the bytes through png_bridge_read_rows (or, not traced, the same
// reader's untraced copy), all it asks for at once (piece 0) or in pieces
// of 1 to piece bytes, checking the order of what it hands on, the rows
// read by path.  Its result said as like's where it is the same.
FUZZ_UNTRACED rows_read read_rows(const uint8_t* data, size_t n, int32_t piece, taken how, png_bridge_row_path path,
                                  bool traced, const rows_read* like = nullptr)
{
    row_checks c;
    c.data = data;
    c.n = n;
    trickled_bytes bytes(data, n, piece);
    const png_bridge_read_fn source = [&bytes](uint8_t* buf, int32_t want) { return bytes.read(buf, want); };
    png_bridge_rows rows;
    rows.path = path;
    rows.on_exif = [&c](const uint8_t* block, std::size_t k) { c.exif(block, k); };
    rows.on_size = [&c](uint32_t w, uint32_t h) { return c.size(w, h); };
    if (how == taken::gathered)
        rows.on_rows = [&c](uint32_t y, uint32_t count, const uint16_t* rgba) { c.rows(y, count, rgba); };
    if (how == taken::in_pieces)
        rows.on_pixels = [&c](uint32_t y, uint32_t x, uint32_t k, const uint16_t* rgba) { c.pixels(y, x, k, rgba); };
    else
        rows.on_row = [&c](uint32_t y, const uint16_t* rgba) { c.row(y, rgba); };
    silent_streams quiet;
    read_result& why = c.out.why;
    c.out.ok = traced ? png_bridge_read_rows(source, "in", rows, &why) : png_plain_rows_read(source, "in", rows, &why);
    c.out.line = like != nullptr && same_result(why, like->why) ? like->line : said(why);
    c.out.err = quiet.err + c.out.line;
    c.ended();
    return c.out;
}

// The row reader on the bytes, its refusal held to the decoder's,
// quantised at scale 1, which said quantised_err.
FUZZ_UNTRACED void check_row_reader(const uint8_t* data, size_t n, const std::string& quantised_err)
{
    // Bytes all at once and rows whole, against bytes a few at a time and
    // rows in pieces or gathered; libpng's unfiltering in one reading and
    // the reader's own in the other.  Each pair of ways is held to each
    // other on every input (a difference shows whichever of the two is at
    // fault), and the input's length picks which reading unfilters the
    // rows itself and how the trickled one takes them, so that every way
    // meets every other over the inputs (four readings of each input, one
    // way changed at a time, cost twice as much).  Only one
    // of the two is traced, the other read by the reader's untraced copy:
    // which, the length picks too, so that the coverage of every way still
    // steers the fuzzer.
    const bool own_whole = n % 2 != 0;
    const bool in_pieces = n / 2 % 2 != 0;
    const bool whole_traced = n / 4 % 2 != 0;
    const rows_read whole = read_rows(data, n, 0, taken::whole,
                                      own_whole ? png_bridge_row_path::own : png_bridge_row_path::libpng, whole_traced);
    const rows_read trickled = read_rows(data, n, in_pieces ? 13 : 5, in_pieces ? taken::in_pieces : taken::gathered,
                                         own_whole ? png_bridge_row_path::libpng : png_bridge_row_path::own,
                                         !whole_traced, &whole);
    FUZZ_CHECK(whole.ok == trickled.ok && whole.stopped == trickled.stopped && whole.err == trickled.err);
    FUZZ_CHECK(whole.rows == trickled.rows && whole.hash == trickled.hash);
    if (whole.stopped)
        return;

    const std::string& err = quantised_err;
    if (whole.ok)
        FUZZ_CHECK(err.empty() || size_line(err));
    else if (has(whole.err, " is a damaged PNG: "))
        FUZZ_CHECK(err == whole.err || size_line(err));
    else
        FUZZ_CHECK(err == whole.err);
}

// The big-endian word at p.
FUZZ_UNTRACED uint32_t word_at(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

// Whether the picture's size, as its header states it (IHDR, the first
// chunk, right after the signature), is a vexa image's at the scale.
FUZZ_UNTRACED bool size_fits(const uint8_t* data, size_t n, int scale)
{
    if (n < 24 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return false;
    const uint32_t w = word_at(data + 16), h = word_at(data + 20);
    for (const vexa_size_row& row : vexa_size_table) {
        if (w == static_cast<uint32_t>(row.width * scale) && h == static_cast<uint32_t>(row.height * scale))
            return true;
    }
    return false;
}

}  // namespace

extern "C" FUZZ_UNTRACED int LLVMFuzzerTestOneInput(const uint8_t* data, size_t n)
{
    // Decoded exact and quantised at every scale where its size fits;
    // quantised at scale 1 and exact at one other scale that the input's
    // length picks, fit or not.  At a scale where its size does not fit the
    // decoder must refuse it, and does so as at those two (by the size, or
    // by what it found before it, whether quantised or not: that is
    // looked at only after the rows are read), so the rest would repeat
    // them at the cost of a decoding each.
    const int other = 2 + static_cast<int>(n % (PNG_BRIDGE_MAX_SCALE - 1));
    std::string quantised_err;
    // The exact reading of each scale, for the quantised one to match: a
    // picture of levels alone quantises to the same image, and so needs
    // no second way out and back.
    vexa_image exact[PNG_BRIDGE_MAX_SCALE + 1] = {};
    for (int quantise = 0; quantise < 2; ++quantise) {
        for (int scale = 1; scale <= PNG_BRIDGE_MAX_SCALE; ++scale) {
            const bool fits = size_fits(data, n, scale);
            if (!fits && scale != (quantise != 0 ? 1 : other))
                continue;
            png_bridge_options opt;
            opt.scale = scale;
            opt.quantise = quantise != 0;
            vexa_image img{};
            bool ok;
            std::string err;
            {
                silent_streams quiet;
                read_result why;
                ok = png_bridge_decode(data, n, "in", opt, &img, &why);
                err = quiet.err + said(why);
            }
            if (opt.quantise && scale == 1)
                quantised_err = err;
            if (!ok) {
                FUZZ_CHECK(img.size == 0 && img.height == 0);
                check_refusal(err);
                continue;
            }
            FUZZ_CHECK(fits);
            FUZZ_CHECK(err.empty());
            FUZZ_CHECK(img.size == 576 || img.size == 256 || img.size == 384);
            FUZZ_CHECK(img.height * img.width == img.size * 4);
            if (opt.quantise && exact[scale].size > 0) {
                FUZZ_CHECK(img.size == exact[scale].size && img.width == exact[scale].width);
                FUZZ_CHECK(std::memcmp(img.pixels, exact[scale].pixels, static_cast<size_t>(img.size)) == 0);
                continue;
            }
            if (!opt.quantise)
                exact[scale] = img;

            // Out and back in, exactly; and reversed, every level flipped.
            std::vector<uint8_t> png;
            std::string why;
            FUZZ_CHECK(png_bridge_encode(&img, opt, &png, &why));
            for (int reverse = 0; reverse < 2; ++reverse) {
                png_bridge_options back = opt;
                back.quantise = false;
                back.reverse = reverse != 0;
                vexa_image again{};
                silent_streams quiet;
                FUZZ_CHECK(png_bridge_decode(png.data(), png.size(), "again", back, &again, nullptr));
                FUZZ_CHECK(again.size == img.size);
                for (int32_t i = 0; i < img.size; ++i)
                    FUZZ_CHECK(again.pixels[i] == (reverse ? static_cast<uint8_t>(~img.pixels[i]) : img.pixels[i]));
            }
        }
    }
    check_row_reader(data, n, quantised_err);
    return 0;
}
