// The DOS text streams: CR LF for every newline, and each call's bytes
// written out by the time it returns (a hold gathering several calls into
// one write), so that they keep their place among a program's own prints.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "dos_out.h"
#include "support/capture.h"

namespace {

// A stream is not a host handle (standard output is handle 1 there, the
// first stream here), and a number is not a stream: mixing them up does not
// compile.
static_assert(!std::is_convertible_v<decltype(PLAT_STDOUT), int>);
static_assert(!std::is_invocable_v<decltype(plat_puts)&, int, const char*>);
static_assert(!std::is_invocable_v<decltype(plat_write)&, int, const char*, int32_t>);

TEST(DosOut, EachCallIsWrittenOutByItsReturn)
{
    const std::string long_name(600, 'n');  // past printf's local buffer
    const std::string long_text(10000, 'x');  // past the stream's buffer
    struct {
        const char* what;
        void (*call)(plat_stream stream, const std::string& arg);
        std::string arg;
        std::vector<std::string> writes;
    } cases[] = {
        {"putc", [](plat_stream s, const std::string&) { plat_putc(s, '\n'); }, "", {"\r\n"}},
        {"puts", [](plat_stream s, const std::string& a) { plat_puts(s, a.c_str()); }, "a\nb\n", {"a\r\nb\r\n"}},
        {"write with NULs", [](plat_stream s, const std::string& a) { plat_write(s, a.data(), static_cast<int32_t>(a.size())); },
         std::string("a\0\nb", 4), {std::string("a\0\r\nb", 5)}},
        {"printf", [](plat_stream s, const std::string& a) { plat_printf(s, "cannot open %s\n", a.c_str()); }, "f.vxa",
         {"cannot open f.vxa\r\n"}},
        {"printf of a long name", [](plat_stream s, const std::string& a) { plat_printf(s, "%s\n", a.c_str()); }, long_name,
         {long_name + "\r\n"}},
        {"write longer than the buffer",
         [](plat_stream s, const std::string& a) { plat_write(s, a.data(), static_cast<int32_t>(a.size())); }, long_text,
         {std::string(4096, 'x'), std::string(4096, 'x'), std::string(10000 - 8192, 'x')}},
    };
    for (plat_stream stream : {PLAT_STDOUT, PLAT_STDERR}) {
        for (const auto& c : cases) {
            stream_capture out(stream);
            c.call(stream, c.arg);
            EXPECT_EQ(out.writes(), c.writes) << c.what << " on " << (stream == PLAT_STDOUT ? "standard output" : "standard error");
        }
    }
}

TEST(DosOut, AHoldGathersItsCallsIntoOneWrite)
{
    stream_capture out(PLAT_STDOUT);
    plat_hold(PLAT_STDOUT);
    plat_puts(PLAT_STDOUT, "one\n");
    plat_hold(PLAT_STDOUT);
    plat_printf(PLAT_STDOUT, "%d\n", 2);
    plat_release(PLAT_STDOUT);
    plat_putc(PLAT_STDOUT, '3');
    EXPECT_TRUE(out.writes().empty());
    plat_release(PLAT_STDOUT);
    EXPECT_EQ(out.writes(), std::vector<std::string>{"one\r\n2\r\n3"});
    // A release without a hold changes nothing: the next call is still
    // written out by its return.
    plat_release(PLAT_STDOUT);
    plat_puts(PLAT_STDOUT, "4");
    EXPECT_EQ(out.writes(), (std::vector<std::string>{"one\r\n2\r\n3", "4"}));
}

// A hold on one stream leaves the other as it is.
TEST(DosOut, AHoldIsOnOneStream)
{
    stream_capture out(PLAT_STDOUT);
    stream_capture err(PLAT_STDERR);
    plat_hold(PLAT_STDOUT);
    plat_puts(PLAT_STDOUT, "picture");
    plat_puts(PLAT_STDERR, "message");
    EXPECT_EQ(err.writes(), std::vector<std::string>{"message"});
    EXPECT_TRUE(out.writes().empty());
    plat_release(PLAT_STDOUT);
    EXPECT_EQ(out.writes(), std::vector<std::string>{"picture"});
}

// A failure goes to standard error as one line, the name as
// given (however long), the reason behind a colon where there is one.
TEST(DosOut, AReportIsOneLineOnStandardError)
{
    const std::string long_name(5000, 'n');  // past printf's local buffer and the stream's
    const struct {
        plat_failure what;
        std::string name;
        const char* why;
        std::string line;
    } cases[] = {
        {PLAT_CANNOT_OPEN, "f.vxa", nullptr, "cannot open f.vxa\r\n"},
        {PLAT_WRITE_ERROR, "standard output", nullptr, "write error standard output\r\n"},
        {PLAT_CANNOT_CREATE_SCREEN, "a b", nullptr, "cannot create screen a b\r\n"},
        {PLAT_CANNOT_MAP_SCREEN, "/s/screen", "No such device", "cannot map screen /s/screen: No such device\r\n"},
        {PLAT_CANNOT_OPEN_SCREEN, "x", "out of memory", "cannot open screen x: out of memory\r\n"},
        {PLAT_CANNOT_OPEN, "", "why\n", "cannot open : why\r\n\r\n"},
        {PLAT_WRITE_ERROR, long_name, nullptr, "write error " + long_name + "\r\n"},
    };
    for (const auto& c : cases) {
        stream_capture out(PLAT_STDOUT);
        stream_capture err(PLAT_STDERR);
        plat_report(c.what, c.name.c_str(), c.why);
        EXPECT_EQ(err.text(), c.line) << c.name.substr(0, 20);
        EXPECT_TRUE(out.text().empty());
    }
}

// A result in words: the phrase of its status, the name, the host's reason
// where it gave one; the machine's line for the same result has no reason,
// and none at all for a failed read or a wrong length.
TEST(DosOut, AResultIsOneLineInAStringAndTheMachineSaysItsOwn)
{
    const std::string enoent = std::strerror(ENOENT);
    const std::string enospc = std::strerror(ENOSPC);
    const struct {
        plat_status status;
        const char* name;
        int err;
        int32_t length;
        std::string text;
        std::string machine;
    } cases[] = {
        {plat_status::ok, "f.vxa", 0, -1, "", ""},
        {plat_status::cannot_open, "f.vxa", ENOENT, -1, "cannot open f.vxa: " + enoent, "cannot open f.vxa\r\n"},
        {plat_status::cannot_open, "f.vxa", 0, -1, "cannot open f.vxa", "cannot open f.vxa\r\n"},
        {plat_status::cannot_read, "-", EISDIR, -1, "cannot read -: " + std::string(std::strerror(EISDIR)), ""},
        {plat_status::write_error, "/dev/full", ENOSPC, -1, "write error /dev/full: " + enospc,
         "write error /dev/full\r\n"},
        {plat_status::write_error, "o", 0, -1, "write error o", "write error o\r\n"},
        {plat_status::wrong_length, "s.vxa", 0, 100, "s.vxa is 100 bytes, the length of no vexa image", ""},
    };
    for (const auto& c : cases) {
        plat_result r = plat_failed(c.status, c.name, c.err);
        r.length = c.length;
        stream_capture out(PLAT_STDOUT);
        stream_capture err(PLAT_STDERR);
        char line[200];
        const int32_t n = plat_result_text(r, line, sizeof line);
        EXPECT_EQ(std::string(line), c.text);
        EXPECT_EQ(n, static_cast<int32_t>(c.text.size()));
        EXPECT_EQ(err.text(), "");
        EXPECT_EQ(plat_result_reason(r) != nullptr, c.err != 0);
        plat_report_result(r);
        EXPECT_EQ(err.text(), c.machine) << c.text;
        EXPECT_EQ(out.text(), "");
    }
}

// A buffer too small takes what fits, NUL-ended, and the count is still
// the whole line's, so that a caller can make room for it.
TEST(DosOut, AResultTextCutShortTellsItsWholeLength)
{
    const plat_result r = plat_failed(plat_status::cannot_open, "face.vxa", 0);
    char small[8];
    EXPECT_EQ(plat_result_text(r, small, sizeof small), 20);
    EXPECT_EQ(std::string(small), "cannot ");
    EXPECT_EQ(plat_result_text(r, nullptr, 0), 20);
}

}  // namespace
