// img2vexa's JPEG reader on random and mutated JPEG files, handed the bytes
// all at once and a few at a time.  Each reading must hand on every row in
// order after the size, all of them when it says it read the picture, and
// otherwise refuse with one line that names the file.  The two readings
// must agree on the outcome but for damage, which they may find at
// different places: junk that the decoder has gone past in one reading may
// be seen before it is taken in the other, or the input end first; and
// libjpeg-turbo decodes an MCU from a well-filled buffer in a way of its
// own, which passes over a bad Huffman code without a word and takes
// FF FF 00 in a scan's data otherwise than the byte-by-byte way (so one
// reading may succeed where the other finds damage, told by libjpeg).  The
// rows of damaged data, even of a reading that succeeds, may differ
// between the two, and only their order and form are checked.  The EXIF
// (an APP1 segment) comes at most once, before the size, no longer than a
// segment holds.
#include <algorithm>
#include <cstring>
#include <string>

#include "fuzz_io.h"
#include "trickle.h"
#include "jpeg_reader.h"

namespace {

// A reader's result as the line a program would print for it.
std::string said(const read_result& r)
{
    const std::string line = read_result_line(r);
    return line.empty() ? line : line + "\r\n";
}

// Larger pictures are stopped at their size: a fuzzed header may say any
// size, and the bounds that matter are the reader's, which hold at any.
constexpr uint64_t MOST_PIXELS = 1u << 14;

struct rows_read {
    bool ok = false;
    bool stopped = false;
    std::string err;
    uint32_t rows = 0;
};

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool damage(const std::string& err) { return has(err, " is a damaged JPEG: ") || has(err, " is a truncated JPEG"); }

// Damage in libjpeg's words, not the reader's own.
bool libjpeg_damage(const std::string& err)
{
    return has(err, " is a damaged JPEG: ") && !has(err, "no marker where one must be") && !has(err, " scans cover ");
}

// Reads the bytes at 1/reduction, all the reader asks for at once (piece
// 0) or in pieces of 1 to piece bytes.
rows_read read_rows(const uint8_t* data, size_t n, int reduction, int32_t piece)
{
    rows_read out;
    trickled_bytes bytes(data, n, piece);
    const jpeg_read_fn source = [&bytes](uint8_t* buf, int32_t want) { return bytes.read(buf, want); };
    int sizes = 0;
    uint32_t width = 0, height = 0;
    jpeg_rows rows;
    int exifs = 0;
    rows.on_exif = [&](const uint8_t* exif, std::size_t k) {
        FUZZ_CHECK(sizes == 0 && ++exifs == 1 && k <= 65533 - 6);
        // The file's own bytes, after their header.
        const std::string block = std::string("Exif\0\0", 6) + std::string(reinterpret_cast<const char*>(exif), k);
        FUZZ_CHECK(std::string(reinterpret_cast<const char*>(data), n).find(block) != std::string::npos);
    };
    rows.on_size = [&](uint32_t w, uint32_t h) {
        ++sizes;
        FUZZ_CHECK(w > 0 && h > 0 && w <= 65500 && h <= 65500);
        width = (w + static_cast<uint32_t>(reduction) - 1) / static_cast<uint32_t>(reduction);
        height = (h + static_cast<uint32_t>(reduction) - 1) / static_cast<uint32_t>(reduction);
        out.stopped = static_cast<uint64_t>(w) * h > MOST_PIXELS;
        return out.stopped ? 0 : reduction;
    };
    rows.on_row = [&](uint32_t y, const uint16_t* rgba) {
        FUZZ_CHECK(sizes == 1 && y == out.rows && y < height);
        ++out.rows;
        for (size_t i = 0; i < 4 * static_cast<size_t>(width); ++i) {
            FUZZ_CHECK(i % 4 != 3 || rgba[i] == 65535);
            FUZZ_CHECK(rgba[i] % 257 == 0);
        }
    };
    silent_streams quiet;
    read_result why;
    out.ok = jpeg_read_rows(source, "in", rows, &why);
    out.err = quiet.err + said(why);
    FUZZ_CHECK(sizes <= 1);
    if (out.ok) {
        FUZZ_CHECK(sizes == 1 && out.rows == height && out.err.empty());
    } else if (out.stopped) {
        FUZZ_CHECK(out.rows == 0 && out.err.empty());
    } else {
        FUZZ_CHECK(out.err.compare(0, 3, "in ") == 0);
        FUZZ_CHECK(out.err.size() >= 2 && out.err.find("\r\n") == out.err.size() - 2);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t n)
{
    const int reduction = 1 << (n % 4);
    const rows_read whole = read_rows(data, n, reduction, 0);
    const rows_read trickled = read_rows(data, n, reduction, 13);
    FUZZ_CHECK(whole.stopped == trickled.stopped);
    if (whole.ok != trickled.ok)
        FUZZ_CHECK(libjpeg_damage(whole.ok ? trickled.err : whole.err));
    else if (whole.err != trickled.err)
        FUZZ_CHECK(damage(whole.err) && damage(trickled.err));
    return 0;
}
