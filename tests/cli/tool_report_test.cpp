// The front-ends' reporter: a phrase, the name and the reason on one line
// of standard error, and a file service's result with the host's reason.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "dos_out.h"
#include "read_result.h"
#include "support/capture.h"
#include "tool_report.h"

namespace {

TEST(ToolReport, APhraseTheNameAndTheReasonOnOneLine)
{
    const struct {
        tool_failure what;
        const char* name;
        const char* why;
        std::string line;
    } cases[] = {
        {TOOL_CANNOT_READ, "a b", nullptr, "cannot read a b\r\n"},
        {TOOL_CANNOT_MAKE_PNG, "x.vxa", "out of memory", "cannot make the PNG of x.vxa: out of memory\r\n"},
        {TOOL_CANNOT_RUN, "vexascreen-show", nullptr, "cannot run vexascreen-show\r\n"},
        {TOOL_CANNOT_DRAW, "the window", "lost", "cannot draw the window: lost\r\n"},
        {TOOL_CANNOT_WRITE, "o.png", "why", "cannot write o.png: why\r\n"},
        {TOOL_CANNOT_OPEN, "a window", "no display", "cannot open a window: no display\r\n"},
        {TOOL_WRITE_ERROR, "standard output", nullptr, "write error standard output\r\n"},
    };
    for (const auto& c : cases) {
        stream_capture out(PLAT_STDOUT);
        stream_capture err(PLAT_STDERR);
        tool_report(c.what, c.name, c.why);
        EXPECT_EQ(err.text(), c.line);
        EXPECT_EQ(out.text(), "");
    }
}

// A result is said with the reason after the name, as tool_result_text
// gives it; a success says nothing.
TEST(ToolReport, AResultWithTheHostsReason)
{
    const std::string long_name(5000, 'n');  // past the formatter's first guess and the stream's buffer
    const struct {
        plat_result r;
        std::string line;
    } cases[] = {
        {plat_failed(plat_status::cannot_open, "face.vxa", ENOENT),
         std::string("cannot open face.vxa: ") + std::strerror(ENOENT)},
        {plat_failed(plat_status::write_error, "out.vxa", ENOSPC),
         std::string("write error out.vxa: ") + std::strerror(ENOSPC)},
        {plat_failed(plat_status::write_error, long_name.c_str(), 0), "write error " + long_name},
        {plat_result{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tool_result_text(c.r), c.line);
        stream_capture err(PLAT_STDERR);
        tool_report(c.r);
        EXPECT_EQ(err.text(), c.line.empty() ? "" : c.line + "\r\n");
    }
}

// A reader's result is said as its line, once; a success, a reading the
// caller stopped says nothing.
TEST(ToolReport, AReadersResultAsItsLine)
{
    const struct {
        read_result r;
        std::string said;
    } cases[] = {
        {read_failed(read_status::truncated, "a.jpg", "JPEG"), "a.jpg is a truncated JPEG\r\n"},
        {read_failed(read_status::empty, "standard input"), "standard input is empty\r\n"},
        {read_result{}, ""},
        {read_failed(read_status::stopped, "a.png"), ""},
    };
    for (const auto& c : cases) {
        stream_capture out(PLAT_STDOUT);
        stream_capture err(PLAT_STDERR);
        tool_report(c.r);
        EXPECT_EQ(err.text(), c.said);
        EXPECT_EQ(out.text(), "");
    }
}

}  // namespace
