// The machine layer's own logic, with every host service it calls replaced
// by a fake: keys from scripted terminal bytes, Shift JIS from a small code
// page, the font from an in-memory file, the screen file's opening against
// fake files and folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bios.h"
#include "dos_out.h"
#include "fake_host.h"
#include "font_service.h"
#include "keyboard.h"
#include "screen_file.h"
#include "sjis.h"

namespace {

std::string stderr_text()
{
    plat_flush(PLAT_STDERR);
    return fake_file_stderr();
}

uint16_t service(uint16_t ax, uint16_t* flags = nullptr)
{
    plat_regs r{};
    r.ax = ax;
    plat_keyboard_service(&r);
    if (flags != nullptr)
        *flags = r.flags;
    return r.ax;
}

class fake_keyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat_keyboard_close();
        fake_term_reset();
        fake_file_reset();
    }
    void TearDown() override { plat_keyboard_close(); }
};

TEST_F(fake_keyboard, decodes_what_the_terminal_sends_in_order)
{
    fake_term_send("a\x1bOP");      // a letter and F1 in one read
    fake_term_send("\x1b[");        // the up arrow, split across reads
    fake_term_send("A");
    EXPECT_EQ(service(0x1000), 0x1E61);
    EXPECT_EQ(service(0x1000), 0x3B00);
    EXPECT_EQ(service(0x1000), 0x48E0);   // extended function: character E0h
    EXPECT_TRUE(fake_term_is_open());
    EXPECT_EQ(fake_term_opens(), 1);
}

TEST_F(fake_keyboard, a_poll_leaves_the_key_waiting_and_reports_none_when_empty)
{
    fake_term_send("x");
    uint16_t flags = 0;
    EXPECT_EQ(service(0x0100, &flags), 0x2D78);
    EXPECT_EQ(flags & PLAT_FLAG_ZERO, 0);
    EXPECT_EQ(service(0x0000), 0x2D78);
    service(0x0100, &flags);
    EXPECT_NE(flags & PLAT_FLAG_ZERO, 0);
}

TEST_F(fake_keyboard, an_escape_with_nothing_after_it_is_the_escape_key)
{
    fake_term_send("\x1b");
    EXPECT_EQ(service(0x0000), 0x011B);
}

TEST_F(fake_keyboard, console_input_gives_zero_then_the_scan_code_for_a_key_without_character)
{
    fake_term_send("\x1b[11~");   // F1 as a VT terminal sends it
    EXPECT_EQ(plat_keyboard_getch(), 0);
    EXPECT_EQ(plat_keyboard_getch(), 0x3B);
}

TEST_F(fake_keyboard, no_terminal_is_reported_once)
{
    fake_term_none("no such device");
    uint16_t flags = 0;
    service(0x0100, &flags);
    EXPECT_NE(flags & PLAT_FLAG_ZERO, 0);
    service(0x0100, &flags);
    EXPECT_EQ(stderr_text(), "no terminal for key input (fake-tty: no such device)\r\n");
}

TEST(fake_codepage, double_byte_codes_come_from_the_converter_and_the_lower_code_wins)
{
    fake_codepage_reset();
    EXPECT_EQ(plat_sjis_double_ready(), 1);
    EXPECT_EQ(plat_sjis_to_unicode(0x82A0), 0x3042u);
    EXPECT_EQ(plat_sjis_to_unicode(0x82A1), PLAT_NO_CHAR);
    uint8_t out[2] = {};
    ASSERT_EQ(plat_sjis_from_unicode(0x2160, out), 2);
    EXPECT_EQ(out[0], 0x87);
    EXPECT_EQ(out[1], 0x54);
    EXPECT_EQ(plat_sjis_from_unicode(0x3043, out), 0);
}

class fake_font : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake_file_reset();
        plat_font_unload();
        unsetenv("VEXA_FONT");
        fake_font_set_default("fonts/test.hex");
    }
    void TearDown() override { plat_font_unload(); }

    static uint16_t request(uint16_t bx, uint16_t dx)
    {
        plat_regs r{};
        r.ax = 0x5000;
        r.bx = bx;
        r.dx = dx;
        plat_font_service(&r);
        return r.flags & PLAT_FLAG_CARRY ? 0 : 1;
    }
};

TEST_F(fake_font, the_default_font_file_is_read_through_the_host)
{
    fake_file_put("fonts/test.hex", "0041:00000000" + std::string(24, 'F') + "\r\n");
    EXPECT_EQ(request(0x0000, 0x0810), 1);
    EXPECT_EQ(stderr_text(), "");
}

TEST_F(fake_font, a_bad_line_is_named_and_every_request_refused)
{
    fake_file_put("fonts/test.hex", "0041:" + std::string(32, '0') + "\nnot a glyph\n");
    EXPECT_EQ(request(0x0000, 0x0810), 0);
    EXPECT_EQ(stderr_text(), "font fonts/test.hex: line 2 is not a glyph line\r\n");
}

TEST_F(fake_font, a_missing_font_is_reported)
{
    EXPECT_EQ(request(0x0000, 0x0810), 0);
    EXPECT_EQ(stderr_text(), "cannot read font fonts/test.hex: No such file or directory\r\n");
}

class fake_screen : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake_file_reset();
        fake_window_reset();
        fake_state_set("/home/u");
        unsetenv("VEXA_SCREEN");
    }
    static constexpr const char* PATH = "/home/u/vexa/screen";
};

TEST_F(fake_screen, a_missing_screen_is_made_for_drawing_but_not_for_reading)
{
    plat_screen s;
    EXPECT_EQ(plat_screen_open(&s, 0), 0);
    EXPECT_EQ(stderr_text(), std::string("cannot open screen ") + PATH + ": No such file or directory\r\n");
    EXPECT_FALSE(fake_window_exists(PATH));
    ASSERT_EQ(plat_screen_open(&s, 1), 1);
    EXPECT_EQ(s.mem, fake_window_bytes(PATH));
    plat_screen_close(&s);
}

TEST_F(fake_screen, each_refusal_has_its_message)
{
    struct refusal {
        const char* label;
        void (*setup)();
        std::string message;
    };
    const refusal cases[] = {
        {"wrong size", [] { fake_window_put(PATH, 65535); },
         std::string("screen ") + PATH + " is not a 65536-byte screen file; left unchanged\r\n"},
        {"a folder", [] { fake_window_put_folder(PATH); },
         std::string("screen ") + PATH + " is not a 65536-byte screen file; left unchanged\r\n"},
        {"cannot create", [] { fake_window_fail_create(13); },
         std::string("cannot create screen ") + PATH + ": Permission denied\r\n"},
        {"no home", [] { fake_state_set(""); }, "cannot find the screen: set VEXA_SCREEN or FAKE_HOME\r\n"},
    };
    for (const refusal& c : cases) {
        SetUp();
        fake_window_fail_create(0);
        c.setup();
        plat_screen s;
        EXPECT_EQ(plat_screen_open(&s, 1), 0) << c.label;
        EXPECT_EQ(stderr_text(), c.message) << c.label;
    }
}

TEST_F(fake_screen, vexa_screen_comes_before_the_state_folder)
{
    setenv("VEXA_SCREEN", "/elsewhere/screen", 1);
    fake_window_put("/elsewhere/screen", 65536);
    EXPECT_STREQ(plat_screen_path(), "/elsewhere/screen");
    plat_screen s;
    ASSERT_EQ(plat_screen_open(&s, 0), 1);
    EXPECT_EQ(s.mem, fake_window_bytes("/elsewhere/screen"));
    plat_screen_close(&s);
    unsetenv("VEXA_SCREEN");
}

}  // namespace
