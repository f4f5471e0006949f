// The JPEG reader's bounds, on files made here: the work of a multi-scan
// file's scans, its whole-picture coefficient buffers, junk where a marker
// must be (from sources that would never end), and the widest picture
// libjpeg takes.  The reader is called directly and counted: the bytes it
// reads, the rows it hands on and (where the test can stand in for
// libjpeg's memory back end) what libjpeg holds.  Last, img2vexa on a pipe
// of junk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dos_out.h"
#include "jpeg_maker.h"
#include "jpeg_reader.h"
#include "support/capture.h"
#include "support/run.h"
#include "support/tempdir.h"
#ifdef VEXA_COUNTS_JPEG_MEMORY
#include "jpeg_memory_count.h"
#endif

namespace {

constexpr uint64_t KiB = 1 << 10;
constexpr uint64_t MiB = 1 << 20;

// A source of the bytes of head, then (when there is a tail) the tail's
// bytes over and over until `ends` bytes in all, in reads of at most piece
// bytes (0: all that is asked for).  It counts what is read.
struct source {
    std::string head;
    std::string tail;
    uint64_t ends = 0;
    int32_t piece = 0;
    uint64_t taken = 0;

    uint8_t at(uint64_t i) const
    {
        return static_cast<uint8_t>(i < head.size() ? head[i] : tail[(i - head.size()) % tail.size()]);
    }

    jpeg_read_fn fn()
    {
        return [this](uint8_t* buf, int32_t n) {
            const uint64_t size = tail.empty() ? head.size() : ends;
            auto k = static_cast<int32_t>(std::min<uint64_t>(static_cast<uint64_t>(n), size - taken));
            if (piece > 0)
                k = std::min(k, piece);
            for (int32_t i = 0; i < k; ++i)
                buf[i] = at(taken + static_cast<uint64_t>(i));
            taken += static_cast<uint64_t>(k);
            return k;
        };
    }
};

// What a reading did.
struct reading {
    bool ok = false;
    std::string err;
    int sizes = 0;  // calls of on_size
    uint32_t width = 0, height = 0;
    uint32_t rows = 0;
    uint64_t hash = 14695981039346656037u;  // FNV-1a of the rows' samples
};

reading read_jpeg(source* src, int reduction = 1)
{
    reading r;
    jpeg_rows rows;
    uint32_t out_width = 0;
    rows.on_size = [&](uint32_t w, uint32_t h) {
        ++r.sizes;
        r.width = w, r.height = h;
        out_width = (w + static_cast<uint32_t>(reduction) - 1) / static_cast<uint32_t>(reduction);
        return reduction;
    };
    rows.on_row = [&](uint32_t, const uint16_t* rgba) {
        ++r.rows;
        for (std::size_t i = 0; i < 4 * static_cast<std::size_t>(out_width); ++i)
            r.hash = (r.hash ^ rgba[i]) * 1099511628211u;
    };
    // The reader prints nothing: what it refused is the result's line.
    stream_capture out(PLAT_STDOUT);
    stream_capture err(PLAT_STDERR);
    read_result result;
    r.ok = jpeg_read_rows(src->fn(), "in", rows, &result);
    EXPECT_EQ(out.text() + err.text(), "");
    EXPECT_EQ(r.ok, result.status == read_status::ok);
    const std::string line = read_result_line(result);
    r.err = line.empty() ? line : line + "\r\n";
    return r;
}

reading read_jpeg(const std::string& jpeg, int reduction = 1)
{
    source src;
    src.head = jpeg;
    return read_jpeg(&src, reduction);
}

// Where the n-th (from 1) SOS segment of a JPEG ends.
std::size_t end_of_sos(const std::string& jpeg, int n)
{
    std::size_t at = 0;
    for (int k = 0; k < n; ++k) {
        at = jpeg.find("\xFF\xDA", at);
        if (at == std::string::npos)
            return at;
        at += 2;
    }
    return at + (static_cast<uint8_t>(jpeg[at]) << 8 | static_cast<uint8_t>(jpeg[at + 1]));
}

// --- the scans' work ----------------------------------------------------------

jpeg_scan_info scan_of(std::vector<int> components, int ss, int se, int ah, int al)
{
    jpeg_scan_info s{};
    s.comps_in_scan = static_cast<int>(components.size());
    for (std::size_t i = 0; i < components.size(); ++i)
        s.component_index[i] = components[i];
    s.Ss = ss, s.Se = se, s.Ah = ah, s.Al = al;
    return s;
}

// Colour (4:2:0) in a DC scan, an AC scan of Y and of Cr each, and
// cb_scans scans of Cb's AC coefficients.  Cb has a sixth of the blocks,
// so 373 of its scans make 64 covers of the picture in all.
std::vector<jpeg_scan_info> colour_scans(int cb_scans)
{
    std::vector<jpeg_scan_info> scans = {scan_of({0, 1, 2}, 0, 0, 0, 0), scan_of({0}, 1, 63, 0, 0),
                                         scan_of({2}, 1, 63, 0, 0)};
    for (const jpeg_scan_info& s : grey_scans(cb_scans + 1)) {
        if (s.Ss != 0)
            scans.push_back(scan_of({1}, s.Ss, s.Se, s.Ah, s.Al));
    }
    return scans;
}

// The bound is on the blocks the scans cover, 64 times the picture's, not
// on their number: 64 scans of grey pass and 65 do not; colour passes with
// 376 scans, most of them of one small component, and not with 377.  The
// refused file is read no further than the scan that would pass the bound.
TEST(jpeg_limits, ScansCoverThePictureAtMost64Times)
{
    struct scans_case {
        const char* name;
        int components;
        std::vector<jpeg_scan_info> scans;
        bool refused;
    };
    const scans_case cases[] = {
        {"grey, 64 scans", 1, grey_scans(64), false},
        {"grey, 65 scans", 1, grey_scans(65), true},
        {"colour, 376 scans", 3, colour_scans(373), false},
        {"colour, 377 scans", 3, colour_scans(374), true},
    };
    for (const scans_case& c : cases) {
        jpeg_recipe r;
        r.width = r.height = 64;
        r.components = c.components;
        r.scans = c.scans;
        r.samples = [&](int x, int y) {
            return std::vector<uint8_t>(static_cast<std::size_t>(c.components), static_cast<uint8_t>(x * 3 + y));
        };
        const std::string jpeg = make_jpeg(r);
        source src;
        src.head = jpeg;
        src.piece = 64;
        const reading got = read_jpeg(&src);
        if (!c.refused) {
            EXPECT_TRUE(got.ok) << c.name << ": " << got.err;
            EXPECT_EQ(got.rows, 64u) << c.name;
            continue;
        }
        EXPECT_FALSE(got.ok) << c.name;
        EXPECT_EQ(got.err, "in is a damaged JPEG: its scans cover the picture more than 64 times\r\n") << c.name;
        EXPECT_EQ(got.rows, 0u) << c.name;
        const std::size_t last = end_of_sos(jpeg, static_cast<int>(c.scans.size()));
        ASSERT_NE(last, std::string::npos);
        EXPECT_LE(src.taken, last + 64) << c.name << ": read on into the refused scan's data, of " << jpeg.size();
    }
}

// --- memory -------------------------------------------------------------------

// A file of every coefficient 0, progressive with one DC scan of all its
// components unless told otherwise.
raw_jpeg flat(uint32_t width, uint32_t height, std::vector<std::pair<int, int>> sampling, bool progressive = true)
{
    raw_jpeg r;
    r.width = width;
    r.height = height;
    r.sampling = std::move(sampling);
    r.progressive = progressive;
    if (progressive) {
        raw_scan dc{{}, 0, 0, 0, 0};
        for (int c = 0; c < static_cast<int>(r.sampling.size()); ++c)
            dc.components.push_back(c);
        r.scans = {dc};
    }
    return r;
}

// A multi-scan file's coefficients (128 bytes a block, every component) are
// refused past 256 MiB from the header alone, before libjpeg sets up to
// decode (holding no more than the header's tables); at exactly 256 MiB,
// libjpeg's own count, which adds what it holds besides, refuses them
// before they are allocated.  A single-scan file of any size
// needs none.  Those that pass hold about their coefficients.
TEST(jpeg_limits, CoefficientBuffersAreBoundedBeforeTheyAreAllocated)
{
    const std::vector<std::pair<int, int>> grey = {{1, 1}}, cmyk = {{1, 1}, {1, 1}, {1, 1}, {1, 1}},
                                           yuv420 = {{2, 2}, {1, 1}, {1, 1}};
    raw_jpeg scan_a_component = flat(8192, 8192, cmyk, false);
    scan_a_component.scans = {{{0}}, {{1}}, {{2}}, {{3}}};
    struct memory_case {
        const char* name;
        raw_jpeg jpeg;
        bool refused;
        uint64_t least, most;  // held by libjpeg
    };
    const memory_case cases[] = {
        {"progressive CMYK 16384 x 16384 (2 GiB)", flat(16384, 16384, cmyk), true, 0, 64 * KiB},
        {"progressive grey 16384 x 16384 (512 MiB)", flat(16384, 16384, grey), true, 0, 64 * KiB},
        {"sequential CMYK 8192 x 8192, a scan for each component (512 MiB)", scan_a_component, true, 0, 64 * KiB},
        {"progressive 4:2:0 9472 x 9472 (257 MiB)", flat(9472, 9472, yuv420), true, 0, 64 * KiB},
        {"progressive grey 16384 x 8192 (256 MiB)", flat(16384, 8192, grey), true, 0, MiB},
        {"progressive grey 11000 x 11000 (231 MiB)", flat(11000, 11000, grey), false, 242000000, 250000000},
        {"baseline CMYK 8192 x 4096", flat(8192, 4096, cmyk, false), false, 0, 4 * MiB},
    };
    for (const memory_case& c : cases) {
        source src;
        src.head = make_raw_jpeg(c.jpeg);
#ifdef VEXA_COUNTS_JPEG_MEMORY
        const jpeg_memory_watch watch;
#endif
        // Refused, read at full size, when libjpeg's buffers for its rows
        // are widest; read, at 1/8.
        const reading got = read_jpeg(&src, c.refused ? 1 : 8);
#ifdef VEXA_COUNTS_JPEG_MEMORY
        EXPECT_GE(watch.peak(), c.least) << c.name;
        EXPECT_LE(watch.peak(), c.most) << c.name;
#endif
        EXPECT_EQ(got.sizes, 1) << c.name;
        if (c.refused) {
            EXPECT_FALSE(got.ok) << c.name;
            EXPECT_EQ(got.err, "in needs more than 256 MiB to read\r\n") << c.name;
            EXPECT_EQ(got.rows, 0u) << c.name;
            EXPECT_LE(src.taken, 65536u) << c.name << ": read past the first piece";
        } else {
            EXPECT_TRUE(got.ok) << c.name << ": " << got.err;
            EXPECT_EQ(got.rows, (c.jpeg.height + 7) / 8) << c.name;
        }
    }
}

// --- junk where a marker must be ----------------------------------------------

std::string without_end(raw_jpeg r)
{
    r.end = false;
    return make_raw_jpeg(r);
}

// Junk where a marker must be ends the reading as damaged: in libjpeg's
// words when the marker comes after it, and at once, in the reader's, when it
// goes on for ever (here until 16 MiB) or past 64 KiB: where a marker must
// begin, after a scan's data, where a restart marker must come, as FF fill
// bytes.  The rows of a scan read before the junk are handed on.
TEST(jpeg_limits, JunkWhereAMarkerMustBeEndsTheReadingAtOnce)
{
    const std::string no_marker = "in is a damaged JPEG: no marker where one must be\r\n";
    raw_jpeg base = flat(64, 32, {{1, 1}}, false);
    const std::string base_file = make_raw_jpeg(base);
    raw_jpeg restarts = base;
    restarts.restart_interval = 1;
    const std::string restarts_file = make_raw_jpeg(restarts);
    const std::string restarts_head = restarts_file.substr(0, end_of_sos(restarts_file, 1) + 1);
    // The bytes put after the quantisation table, before the frame.
    const auto between = [&](const std::string& junk) {
        std::string j = base_file;
        j.insert(j.find("\xFF\xC0"), junk);
        return j;
    };
    const std::string zeros(1, '\0'), ffs(1, '\xFF'), ff00("\xFF\x00", 2);
    struct junk_case {
        const char* name;
        std::string head;
        std::string tail;  // repeated without end, or none
        uint32_t rows;
        std::string message;
        std::size_t junk_at = 0;  // where the junk starts, when not at the head's end
    };
    const junk_case cases[] = {
        {"zeros after SOI", "\xFF\xD8\xFF", zeros, 0, no_marker},
        {"FF 00 after SOI", "\xFF\xD8", ff00, 0, no_marker},
        {"fill bytes after SOI", "\xFF\xD8", ffs, 0, no_marker},
        {"zeros after a segment", base_file.substr(0, 2 + 69), zeros, 0, no_marker},
        {"zeros after the scan", without_end(base), zeros, 32, no_marker},
        {"zeros after a progressive file's first scan", without_end(flat(64, 32, {{1, 1}})), zeros, 0, no_marker},
        {"zeros where a restart marker must be", restarts_head, zeros, 0, no_marker},
        {"fill bytes in a scan's data", restarts_head + ffs, ffs, 0, no_marker},
        {"a megabyte of zeros between segments", between(std::string(MiB, '\0')), "", 0, no_marker,
         base_file.find("\xFF\xC0")},
        {"a stray byte between segments", between(zeros), "", 0,
         "in is a damaged JPEG: Corrupt JPEG data: 1 extraneous bytes before marker 0xc0\r\n"},
        {"FF 00 between segments", between(ff00), "", 0,
         "in is a damaged JPEG: Corrupt JPEG data: 2 extraneous bytes before marker 0xc0\r\n"},
    };
    for (const junk_case& c : cases) {
        source src;
        src.head = c.head;
        src.tail = c.tail;
        src.ends = 16 * MiB;
        const reading got = read_jpeg(&src);
        EXPECT_FALSE(got.ok) << c.name;
        EXPECT_EQ(got.err, c.message) << c.name;
        EXPECT_EQ(got.rows, c.rows) << c.name;
        const std::size_t junk_at = c.junk_at != 0 ? c.junk_at : c.head.size();
        EXPECT_LE(src.taken, junk_at + 256 * KiB) << c.name << ": read on into the junk";
    }
}

// What the format allows still reads, in one piece or trickled in pieces
// of 1, 4 and 7 bytes, with the same rows: fill bytes before markers, restart
// markers, many scans, data after the end.
TEST(jpeg_limits, FillBytesRestartsAndTrailingDataStillRead)
{
    raw_jpeg restarts = flat(40, 24, {{2, 1}, {1, 1}, {1, 1}}, false);
    restarts.restart_interval = 2;
    raw_jpeg progressive_restarts = flat(40, 24, {{2, 2}, {1, 1}, {1, 1}});
    progressive_restarts.restart_interval = 3;
    for (int c = 0; c < 3; ++c)
        progressive_restarts.scans.push_back({{c}, 1, 63, 0, 0});
    jpeg_recipe photo;
    photo.width = 57, photo.height = 41;
    photo.progressive = true;
    photo.samples = [](int x, int y) { return std::vector<uint8_t>{uint8_t(x * 4), uint8_t(y * 6), uint8_t(x * y)}; };
    const std::string photo_file = make_jpeg(photo);
    const std::string filled = [&] {
        // Three FF before every marker after SOI (none falls in the data,
        // whose FF bytes are stuffed).
        std::string j = photo_file.substr(0, 2);
        for (std::size_t at = 2; at < photo_file.size(); ++at) {
            if (photo_file[at] == '\xFF' && photo_file[at + 1] != '\0' &&
                (static_cast<uint8_t>(photo_file[at + 1]) < 0xD0 || static_cast<uint8_t>(photo_file[at + 1]) > 0xD7))
                j += "\xFF\xFF\xFF";
            j += photo_file[at];
        }
        return j;
    }();
    struct allowed_case {
        const char* name;
        std::string jpeg;
        uint32_t rows;
    };
    const allowed_case cases[] = {
        {"restart markers, 4:2:2", make_raw_jpeg(restarts), 24},
        {"progressive with restart markers", make_raw_jpeg(progressive_restarts), 24},
        {"libjpeg's progressive photo", photo_file, 41},
        {"fill bytes before every marker", filled, 41},
        {"a megabyte of zeros after the end", photo_file + std::string(MiB, '\0'), 41},
    };
    for (const allowed_case& c : cases) {
        const reading whole = read_jpeg(c.jpeg);
        EXPECT_TRUE(whole.ok) << c.name << ": " << whole.err;
        EXPECT_EQ(whole.rows, c.rows) << c.name;
        for (int32_t piece = 1; piece <= 7; piece += 3) {
            source src;
            src.head = c.jpeg;
            src.piece = piece;
            const reading trickled = read_jpeg(&src);
            EXPECT_TRUE(trickled.ok) << c.name << " in pieces of " << piece << ": " << trickled.err;
            EXPECT_EQ(trickled.rows, c.rows) << c.name;
            EXPECT_EQ(trickled.hash, whole.hash) << c.name << " in pieces of " << piece;
        }
    }
    // Data after the end is not read beyond the piece that holds the end.
    source src;
    src.head = photo_file + std::string(MiB, '\0');
    EXPECT_TRUE(read_jpeg(&src).ok);
    EXPECT_LE(src.taken, photo_file.size() + 65536);
}

// --- the widest picture ---------------------------------------------------------

// libjpeg takes at most 65500 pixels a side: a valid JPEG wider or higher
// is too large, not damaged, and is refused before on_size.
TEST(jpeg_limits, PastLibjpegsLargestSideIsTooLarge)
{
    struct side_case {
        uint32_t width, height;
        const char* message;  // empty: read
    };
    const side_case cases[] = {
        {65500, 8, ""},
        {8, 65500, ""},
        {65501, 8, "in is too large: 65501 x 8 pixels (at most 65500 pixels a side)\r\n"},
        {65535, 8, "in is too large: 65535 x 8 pixels (at most 65500 pixels a side)\r\n"},
        {16, 65535, "in is too large: 16 x 65535 pixels (at most 65500 pixels a side)\r\n"},
    };
    for (const side_case& c : cases) {
        const reading got = read_jpeg(make_raw_jpeg(flat(c.width, c.height, {{1, 1}}, false)), 8);
        const std::string at = std::to_string(c.width) + " x " + std::to_string(c.height);
        if (*c.message == '\0') {
            EXPECT_TRUE(got.ok) << at << ": " << got.err;
            EXPECT_EQ(got.sizes, 1) << at;
            EXPECT_EQ(got.rows, (c.height + 7) / 8) << at;
        } else {
            EXPECT_FALSE(got.ok) << at;
            EXPECT_EQ(got.err, c.message);
            EXPECT_EQ(got.sizes, 0) << at;
        }
    }
}

// --- EXIF -------------------------------------------------------------------------

// With on_exif set, the first APP1 segment that begins "Exif\0\0" is handed
// on, that header left out, before the size; every other APP1 (here 200
// of XMP, 13 MB, before it, and a second EXIF after it) is passed over and
// held nowhere: libjpeg holds no more than for the file without them, and
// the rows are the same.  A file cut inside the EXIF is a truncated JPEG.
TEST(jpeg_limits, ExifIsTheFirstExifSegmentAndHoldsNoOther)
{
    jpeg_recipe r;
    r.width = 40;
    r.height = 24;
    r.samples = [](int x, int y) { return std::vector<uint8_t>{uint8_t(x * 6), uint8_t(y * 10), uint8_t(x ^ y)}; };
    const std::string plain = make_jpeg(r);
    const std::string tiff = std::string("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06", 20) +
                             std::string(6, '\0') + std::string(30000, 'x');
    const std::string xmp = "http://ns.adobe.com/xap/1.0/" + std::string(65000, ' ');
    r.app1.assign(200, xmp);
    r.app1.push_back("Exif" + std::string(2, '\0') + tiff);
    r.app1.push_back("Exif" + std::string(2, '\0') + "II*" + std::string(1, '\0') + "second");
    const std::string with_exif = make_jpeg(r);
    ASSERT_GT(with_exif.size(), 13000000u);

    // Read with the EXIF hook, counting libjpeg's memory where the test can.
    const auto read_with_exif = [](const std::string& jpeg, std::vector<std::string>* blocks, int* sizes_before,
                                   std::size_t* peak) {
        jpeg_rows rows;
        int sizes = 0;
        rows.on_exif = [&](const uint8_t* data, std::size_t n) {
            blocks->emplace_back(reinterpret_cast<const char*>(data), n);
            *sizes_before = sizes;
        };
        rows.on_size = [&](uint32_t, uint32_t) { return ++sizes, 1; };
        uint64_t hash = 14695981039346656037u;
        rows.on_row = [&](uint32_t, const uint16_t* rgba) {
            for (std::size_t i = 0; i < 4 * 40; ++i)
                hash = (hash ^ rgba[i]) * 1099511628211u;
        };
        source src;
        src.head = jpeg;
        read_result result;
#ifdef VEXA_COUNTS_JPEG_MEMORY
        const jpeg_memory_watch watch;
#endif
        const bool ok = jpeg_read_rows(src.fn(), "in", rows, &result);
#ifdef VEXA_COUNTS_JPEG_MEMORY
        *peak = watch.peak();
#else
        *peak = 0;
#endif
        EXPECT_TRUE(ok) << read_result_line(result);
        return hash;
    };
    std::vector<std::string> blocks, none;
    int sizes_before = -1, unused = -1;
    std::size_t peak = 0, plain_peak = 0;
    const uint64_t hash = read_with_exif(with_exif, &blocks, &sizes_before, &peak);
    EXPECT_EQ(read_with_exif(plain, &none, &unused, &plain_peak), hash);
    EXPECT_TRUE(none.empty());
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0], tiff);
    EXPECT_EQ(sizes_before, 0) << "the EXIF before the size";
    EXPECT_LE(peak, plain_peak + 4 * KiB);
    // Without the hook the segments pass as libjpeg passes any.
    EXPECT_EQ(read_jpeg(with_exif).hash, read_jpeg(plain).hash);

    const std::size_t in_exif = with_exif.find("Exif") + 1000;
    jpeg_rows rows;
    rows.on_exif = [](const uint8_t*, std::size_t) { ADD_FAILURE() << "a cut EXIF handed on"; };
    rows.on_size = [](uint32_t, uint32_t) { return 1; };
    rows.on_row = [](uint32_t, const uint16_t*) {};
    source cut;
    cut.head = with_exif.substr(0, in_exif);
    read_result result;
    EXPECT_FALSE(jpeg_read_rows(cut.fn(), "in", rows, &result));
    EXPECT_EQ(read_result_line(result), "in is a truncated JPEG");
}

// --- img2vexa on a pipe -----------------------------------------------------------

// FF D8 FF and then zeros on standard input: img2vexa ends at once with the
// damaged line and status 2, the output untouched, the rest of the pipe
// left unread (wc counts it after img2vexa has gone).
TEST(jpeg_limits_pipe, ZerosAfterTheStartEndImg2vexaAtOnce)
{
    temp_dir dir;
    write_file(dir.file("out.vxa"), "old");
    const std::string zeros = std::to_string(16 * MiB);
    const std::string cmd = "{ printf '\\377\\330\\377'; head -c " + zeros + " /dev/zero; } | { '" +
                            program_path("img2vexa") + "' - '" + dir.file("out.vxa") + "'; echo \"status $?\"; wc -c; }";
    const run_result r = run_program("/bin/sh", {"sh", "-c", cmd});
    EXPECT_EQ(r.err, "standard input is a damaged JPEG: no marker where one must be\r\n");
    ASSERT_EQ(r.out.compare(0, 9, "status 2\n"), 0) << r.out;
    const uint64_t left = std::stoull(r.out.substr(9));
    EXPECT_GE(left, 16 * MiB + 3 - MiB) << "img2vexa read more than 1 MiB";
    EXPECT_EQ(read_file(dir.file("out.vxa")), "old");
}

}  // namespace
