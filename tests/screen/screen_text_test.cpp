// Text for a program's user: UTF-8 or Shift JIS onto the screen, and the
// texts that are refused with the screen left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "dos_out.h"
#include "font_service.h"
#include "gr.h"
#include "support/capture.h"
#include "support/run.h"
#include "support/tempdir.h"
#include "screen_text.h"

namespace {

// Gives the reference picture by calling gr_puts directly on a 55h background. It also sets up the
// default instance's font, which stays set after the return.
std::vector<uint8_t> drawn_by_gr_puts(uint16_t x, int16_t y, const char* sjis)
{
    std::vector<uint8_t> screen(GR_WINDOW_BYTES, 0x55);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a vector.
    EXPECT_EQ(gr_font_init(8, 16), 1);
    const gr_window_scope on(screen.data());
    gr_puts(x, y, sjis);
    return screen;
}

TEST(screen_text, utf8_is_drawn_as_its_shift_jis_form)
{
    struct text_case {
        const char* utf8;
        const char* sjis;
    };
    // The last case mixes widths: U+FF71 becomes the single byte B1h and U+4E9C becomes the pair
    // 88h 9Fh.
    for (const text_case& c : {text_case{"A", "A"}, text_case{"A\xe3\x81\x82z", "A\x82\xA0z"},
                               text_case{"\xef\xbd\xb1\xe4\xba\x9c", "\xB1\x88\x9F"}}) {
        SCOPED_TRACE(c.utf8);
        const std::vector<uint8_t> want = drawn_by_gr_puts(24, 30, c.sjis);
        // If the reference drew nothing, the comparisons below would also pass for a screen_text
        // that draws nothing.
        ASSERT_NE(want, std::vector<uint8_t>(GR_WINDOW_BYTES, 0x55));
        std::vector<uint8_t> from_utf8(GR_WINDOW_BYTES, 0x55);
        std::vector<uint8_t> from_sjis(GR_WINDOW_BYTES, 0x55);
        EXPECT_EQ(screen_text(from_utf8.data(), 24, 30, c.utf8, SCREEN_TEXT_UTF8), 1);
        EXPECT_EQ(screen_text(from_sjis.data(), 24, 30, c.sjis, SCREEN_TEXT_SJIS), 1);
        EXPECT_EQ(from_utf8, want);
        EXPECT_EQ(from_sjis, want);
    }
}

TEST(screen_text, the_default_target_is_as_the_caller_left_it)
{
    // The window the text is drawn on is the default target only while it
    // is drawn: a program's own window (or none) is there again afterwards.
    std::vector<uint8_t> own(GR_WINDOW_BYTES, 0x55);
    std::vector<uint8_t> text_screen(GR_WINDOW_BYTES, 0x55);
    // Starts once with no window and once with the program's own, since putting back null in both
    // cases would pass the first round alone.
    for (uint8_t* before : {static_cast<uint8_t*>(nullptr), own.data()}) {
        SCOPED_TRACE(before == nullptr ? "no window" : "a window");
        const gr_window_scope program(before);
        ASSERT_EQ(screen_text(text_screen.data(), 0, 0, "A", SCREEN_TEXT_UTF8), 1);
        EXPECT_EQ(gr_window(), before);
    }
    EXPECT_NE(text_screen, std::vector<uint8_t>(GR_WINDOW_BYTES, 0x55));
    EXPECT_EQ(own, std::vector<uint8_t>(GR_WINDOW_BYTES, 0x55));
    // The scope inside the loop has ended, so the target is back to the null it had before the
    // test.
    EXPECT_EQ(gr_window(), nullptr);
}

TEST(screen_text, a_text_that_cannot_be_drawn_leaves_the_screen_untouched)
{
    struct bad_text {
        const char* text;
        int16_t encoding;
        const char* message;
    };
    // Byte positions count from 1, so the bad byte behind A is byte 2. Several texts begin with
    // characters that could be drawn, which shows that the text is checked to its end before the
    // first glyph goes out. A lone lead byte is an error here, while gr_puts just stops at it.
    const bad_text cases[] = {
        {"A\xff", SCREEN_TEXT_UTF8, "not UTF-8 at byte 2"},
        {"\xc3", SCREEN_TEXT_UTF8, "not UTF-8 at byte 1"},
        {"\xc0\x80", SCREEN_TEXT_UTF8, "not UTF-8 at byte 1"},        // an overlong zero
        {"\xed\xa0\x80", SCREEN_TEXT_UTF8, "not UTF-8 at byte 1"},    // a surrogate
        {"ok \xf0\x9f\x98\x80", SCREEN_TEXT_UTF8, "U+1F600 has no Shift JIS code"},
        {"A\x82", SCREEN_TEXT_SJIS, "lead byte 82h"},
    };
    for (const bad_text& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        std::vector<uint8_t> screen(GR_WINDOW_BYTES, 0x55);
        stream_capture err(PLAT_STDERR);
        EXPECT_EQ(screen_text(screen.data(), 0, 0, c.text, c.encoding), 0);
        EXPECT_NE(err.text().find(c.message), std::string::npos) << err.text();
        EXPECT_EQ(screen, std::vector<uint8_t>(GR_WINDOW_BYTES, 0x55));
    }
}

TEST(screen_text, no_font_is_an_error_not_a_blank_line)
{
    temp_dir dir;
    const char* old = std::getenv("VEXA_FONT");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::string saved = old != nullptr ? old : "";
    setenv("VEXA_FONT", dir.file("none.hex").c_str(), 1);
    // Drops a font that an earlier test may have loaded, so that the next use has to read the file
    // named above, which was never created.
    plat_font_unload();
    std::vector<uint8_t> screen(GR_WINDOW_BYTES, 0x55);
    {
        stream_capture err(PLAT_STDERR);
        EXPECT_EQ(screen_text(screen.data(), 0, 0, "A", SCREEN_TEXT_UTF8), 0);
        EXPECT_NE(err.text().find("cannot read font"), std::string::npos) << err.text();
    }
    EXPECT_EQ(screen, std::vector<uint8_t>(GR_WINDOW_BYTES, 0x55));
    if (old != nullptr)
        setenv("VEXA_FONT", saved.c_str(), 1);
    else
        unsetenv("VEXA_FONT");
    // Done after the variable is restored, so later tests load their font afresh from the usual
    // place.
    plat_font_unload();
}

TEST(vexascreen_text, draws_onto_the_host_screen_file)
{
    temp_dir dir;
    const std::string screen_path = dir.file("screen");
    write_file(screen_path, std::string(GR_WINDOW_BYTES, '\x55'));
    // Only the child process gets this setting; the test's own environment is left alone.
    const std::map<std::string, std::string> env = {{"VEXA_SCREEN", screen_path}};

    run_result r = run_program(program_path("vexascreen"), {"vexascreen", "text", "16", "8", "A\xe3\x81\x82"}, env);
    EXPECT_EQ(r.status, 0) << r.err;
    // The reference is drawn in this process at the same position, so the file must match it over
    // the whole window, background included.
    const std::vector<uint8_t> want = drawn_by_gr_puts(16, 8, "A\x82\xA0");
    const std::string got = read_file(screen_path);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end()), want);

    // A refused text draws nothing and says why.
    write_file(screen_path, std::string(GR_WINDOW_BYTES, '\x55'));
    // The file was filled afresh above, so any byte drawn by this run would show; the status is 2
    // and the message ends in CR LF.
    r = run_program(program_path("vexascreen"), {"vexascreen", "text", "0", "0", "\xff"}, env);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "text is not UTF-8 at byte 1\r\n");
    EXPECT_EQ(read_file(screen_path), std::string(GR_WINDOW_BYTES, '\x55'));
}

}  // namespace
