// The readers of whole-file formats (decoded_rows.h) on random and mutated
// files: built once a reader, VEXA_FUZZ_READER naming it (gif, webp, bmp or
// heif).  Each reading must hand on the EXIF block at most once and before
// the size, the size at most once and within the bounds, then every row in
// order, all of them when it says it read the picture, and otherwise
// refuse with one line that names the file.  The input is read whole
// before any decoding, so a reading handed the bytes a few at a time must
// come out the same as one handed them at once.
#include <string>

#include "fuzz_io.h"
#include "read_limits.h"
#include "trickle.h"

#if VEXA_FUZZ_READER_gif
#include "gif_reader.h"
#define READ_ROWS(read, rows, r) gif_read_rows(read, "in", rows, r)
#elif VEXA_FUZZ_READER_webp
#include "webp_reader.h"
#define READ_ROWS(read, rows, r) webp_read_rows(read, "in", rows, r)
#elif VEXA_FUZZ_READER_bmp
#include "bmp_reader.h"
#define READ_ROWS(read, rows, r) bmp_read_rows(read, "in", rows, r)
#elif VEXA_FUZZ_READER_heif
#include "heif_reader.h"
#define READ_ROWS(read, rows, r) heif_read_rows(read, "in", heif_kind::heic, rows, r)
#endif

#if VEXA_FUZZ_READER_heif
// libdav1d 1.0.0 (Debian 12's), through which libheif decodes AVIF, leaves
// a few dozen bytes behind on some damaged pictures, allocated and lost
// inside it: a leak of the library's own, left out of the leak check.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdav1d.so\n"; }
#endif

namespace {

// Larger pictures are stopped at their size: a fuzzed header may say any
// size, and the bounds that matter are the reader's, which hold at any.
constexpr uint64_t MOST_PIXELS = 1u << 16;

struct rows_read {
    bool ok = false;
    bool stopped = false;
    std::string err;
    uint32_t rows = 0;
    uint64_t sum = 0;  // of every sample handed on, to compare two readings
};

rows_read read_rows(const uint8_t* data, size_t n, uint32_t frame, int32_t piece)
{
    rows_read out;
    trickled_bytes bytes(data, n, piece);
    const decoded_read_fn source = [&bytes](uint8_t* buf, int32_t want) { return bytes.read(buf, want); };
    int sizes = 0, exifs = 0;
    uint32_t width = 0, height = 0;
    decoded_rows rows;
    rows.frame = frame;
    rows.on_exif = [&](const uint8_t*, std::size_t) {
        FUZZ_CHECK(sizes == 0);
        ++exifs;
    };
    rows.on_size = [&](uint32_t w, uint32_t h) {
        ++sizes;
        FUZZ_CHECK(uint64_t{w} * h <= READ_MAX_PIXELS);
        width = w, height = h;
        out.stopped = uint64_t{w} * h > MOST_PIXELS;
        return !out.stopped;
    };
    rows.on_row = [&](uint32_t y, const uint16_t* rgba) {
        FUZZ_CHECK(sizes == 1 && y == out.rows && y < height);
        ++out.rows;
        for (size_t i = 0; i < 4 * static_cast<size_t>(width); ++i)
            out.sum += rgba[i];
    };
    read_result why;
    out.ok = READ_ROWS(source, rows, &why);
    out.err = read_result_line(why);
    FUZZ_CHECK(sizes <= 1 && exifs <= 1);
    if (out.ok) {
        FUZZ_CHECK(sizes == 1 && out.rows == height && out.err.empty());
    } else if (out.stopped) {
        FUZZ_CHECK(out.rows == 0 && out.err.empty());
    } else {
        FUZZ_CHECK(out.err.compare(0, 3, "in ") == 0 || out.err == "out of memory reading in");
        FUZZ_CHECK(out.err.find('\n') == std::string::npos);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t n)
{
    silent_streams quiet;
    const uint32_t frame = 1 + static_cast<uint32_t>(n % 3);
    const rows_read whole = read_rows(data, n, frame, 0);
    const rows_read trickled = read_rows(data, n, frame, 13);
    FUZZ_CHECK(whole.ok == trickled.ok && whole.stopped == trickled.stopped && whole.err == trickled.err);
    FUZZ_CHECK(whole.rows == trickled.rows && whole.sum == trickled.sum);
    FUZZ_CHECK(quiet.err.empty());
    return 0;
}
