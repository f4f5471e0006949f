// A picture reader's result made into its line without a stream: every
// status with its parts, the line cut short to the room given, and the
// bounds' results.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "dos_out.h"
#include "read_limits.h"
#include "read_result.h"
#include "support/capture.h"

namespace {

// A read_result is turned into its message in two ways, and the tests hold both to the same text:
// read_result_line() returns a string, while read_result_text() fills a caller's buffer and
// returns the full length. The small builders start from read_failed() and set the extra fields
// that a status uses in its message. This one names the picture p.jpg whatever the kind, which is
// why PNG cases expect that name too, and it passes the detail through "%s" so that a percent sign
// in it stays plain text.
read_result with_detail(read_status status, const char* kind, const char* detail)
{
    read_result r = read_failed(status, "p.jpg", kind);
    read_set_detail(&r, "%s", detail);
    return r;
}

// The fields change meaning with the status. For not_a_level, value is the grey found and white
// the top of the scale, from which the levels come in thirds: 255 gives 85 and 170, 65535 gives
// 21845 and 43690. For not_one_level, value is the side of the block and white is passed as 0.
read_result pixel(read_status status, uint32_t x, uint32_t y, uint32_t value, uint32_t white)
{
    read_result r = read_failed(status, "p.png");
    r.x = x, r.y = y, r.value = value, r.white = white;
    return r;
}

read_result sized(read_status status, uint64_t width, uint64_t height, const char* detail)
{
    read_result r = read_failed(status, "p.png");
    r.width = width, r.height = height;
    read_set_detail(&r, "%s", detail);
    return r;
}

// The frame count travels in value and the frame asked for in x; the message says "1 frame" but "3
// frames".
read_result frames(uint32_t count, uint32_t asked)
{
    read_result r = read_failed(read_status::no_such_frame, "p.gif");
    r.value = count, r.x = asked;
    return r;
}

// An err of 0 leaves the reason out of the message; any other value tried here adds the system's
// text for it.
read_result cannot_read(int err)
{
    read_result r = read_failed(read_status::cannot_read, "p.png");
    r.err = err;
    return r;
}

TEST(ReadResult, EachStatusMakesItsLineAndPrintsNothing)
{
    // The EIO line is built with strerror() because its wording depends on the platform. The
    // height of 4294967295 would not survive a signed 32-bit conversion.
    const struct {
        read_result r;
        std::string line;
    } cases[] = {
        {read_result{}, ""},
        {read_failed(read_status::stopped, "p.png"), ""},
        {cannot_read(0), "cannot read p.png"},
        {cannot_read(EIO), std::string("cannot read p.png: ") + std::strerror(EIO)},
        {read_failed(read_status::out_of_memory, "p.png"), "out of memory reading p.png"},
        {read_failed(read_status::empty, "p.png"), "p.png is empty"},
        {read_failed(read_status::not_a_picture, "p.png"), "p.png is not a PNG, JPEG, GIF, WebP, BMP, HEIC or AVIF picture"},
        {with_detail(read_status::not_read_here, "JPEG", "libjpeg"),
         "p.jpg is a JPEG, which this build of img2vexa does not read (it was built without libjpeg)"},
        {with_detail(read_status::not_read_here, "AVIF", "libheif"),
         "p.jpg is an AVIF, which this build of img2vexa does not read (it was built without libheif)"},
        {read_failed(read_status::not_png, "p.png"), "p.png is not a PNG"},
        {read_failed(read_status::truncated, "p.jpg", "JPEG"), "p.jpg is a truncated JPEG"},
        {with_detail(read_status::bad_checksum, "PNG", "IDAT"), "p.jpg has a bad checksum in its IDAT chunk"},
        {with_detail(read_status::damaged, "PNG", "IEND: out of place"), "p.jpg is a damaged PNG: IEND: out of place"},
        {read_failed(read_status::no_pixels, "p.png"), "p.png has no pixels"},
        {read_too_large("p.png", 100000, 4294967295u, "268435456 pixels"),
         "p.png is too large: 100000 x 4294967295 pixels (at most 268435456 pixels)"},
        {read_too_much_memory("p.png"), "p.png needs more than 256 MiB to read"},
        {with_detail(read_status::too_many_bytes, nullptr, "the PNG of a vexa image"),
         "p.jpg is too large for the PNG of a vexa image"},
        {sized(read_status::wrong_size, 50, 40, "a vexa image is 48 x 48"), "p.png is 50 x 40 pixels; a vexa image is 48 x 48"},
        {pixel(read_status::not_a_level, 5, 7, 100, 255),
         "p.png: pixel 5,7 is grey 100, not a level (0, 85, 170 or 255); -quantise takes the nearest"},
        {pixel(read_status::not_a_level, 3, 0, 1, 65535),
         "p.png: pixel 3,0 is grey 1, not a level (0, 21845, 43690 or 65535); -quantise takes the nearest"},
        {pixel(read_status::not_one_level, 10, 20, 2, 0),
         "p.png: the 2 x 2 block at pixel 10,20 is not one level; -quantise takes its mean"},
        {read_failed(read_status::too_many_colours, "p.png"),
         "p.png has more than 4 colours, the most that -levels:rank takes"},
        {frames(1, 2), "p.gif has 1 frame (no frame 2)"},
        {frames(3, 7), "p.gif has 3 frames (no frame 7)"},
    };
    for (const auto& c : cases) {
        // The captures start before the calls and are made anew for each case, so output is blamed
        // on the case that printed it.
        stream_capture out(PLAT_STDOUT);
        stream_capture err(PLAT_STDERR);
        EXPECT_EQ(read_result_line(c.r), c.line);
        // The buffer must hold the table's longest line and its NUL; a longer line would come back
        // cut and fail the comparison below.
        char line[400];
        EXPECT_EQ(read_result_text(c.r, line, sizeof line), static_cast<int32_t>(c.line.size()));
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(out.text() + err.text(), "");
    }
}

// Too little room: the line cut short with its NUL, the whole length told;
// a detail longer than its room is cut, never overrun.
TEST(ReadResult, ALineIsCutToItsRoom)
{
    const read_result r = read_failed(read_status::truncated, "photo.jpg", "JPEG");
    const auto whole = static_cast<int32_t>(std::strlen("photo.jpg is a truncated JPEG"));
    // Ten bytes hold exactly the nine characters of "photo.jpg" and a NUL. Filling them with 'x'
    // first means the NUL found there was written by the call. The length returned is still that
    // of the whole line, 29.
    char small[10];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(read_result_text(r, small, sizeof small), whole);
    EXPECT_STREQ(small, "photo.jpg");
    // With no buffer and no room, the call only measures.
    EXPECT_EQ(read_result_text(r, nullptr, 0), whole);

    const std::string long_words(1000, 'w');
    const read_result damaged = with_detail(read_status::damaged, "JPEG", long_words.c_str());
    EXPECT_EQ(std::string(damaged.detail), long_words.substr(0, READ_DETAIL_BYTES - 1));
    const std::string long_name(5000, 'n');
    read_result named = damaged;
    named.name = long_name.c_str();
    // The 5000-character name comes through whole; only the detail, cut when it was set, is
    // shortened.
    EXPECT_EQ(read_result_line(named), long_name + " is a damaged JPEG: " + long_words.substr(0, READ_DETAIL_BYTES - 1));
}

}  // namespace
