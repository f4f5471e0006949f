// The machine layer's own logic, with every host service it calls replaced
// by a fake: keys from scripted terminal bytes, Shift JIS from a small code
// page, the font from an in-memory file, the screen file's opening against
// fake files and folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bios.h"
#include "dos_out.h"
#include "fake_host.h"
#include "font_service.h"
#include "keyboard.h"
#include "screen_file.h"
#include "sjis.h"

namespace {

// Text still held in the stream has to go out first, or the fake would not have it yet.
std::string stderr_text()
{
    plat_flush(PLAT_STDERR);
    return fake_file_stderr();
}

// A keyboard of the test's own over the host's terminal, which here is the
// fake: scripted bytes.
class fake_keyboard : public ::testing::Test {
protected:
    plat_kbd kbd;

    // The fakes are shared by the tests, so bytes and messages of an earlier one are cleared
    // before the keyboard is set up.
    void SetUp() override
    {
        fake_term_reset();
        fake_file_reset();
        const plat_kbd_desc desc = plat_kbd_host_terminal();
        plat_kbd_init(&kbd, &desc);
    }
    void TearDown() override { plat_kbd_close(&kbd); }

    // Makes one keyboard request as a program would: the function number goes in the high byte of
    // AX and the key word comes back in AX. The flags are handed out on request, since a poll
    // answers through the zero flag.
    uint16_t service(uint16_t ax, uint16_t* flags = nullptr)
    {
        plat_regs r{};
        r.ax = ax;
        plat_kbd_service(&kbd, &r);
        if (flags != nullptr)
            *flags = r.flags;
        return r.ax;
    }
};

TEST_F(fake_keyboard, decodes_what_the_terminal_sends_in_order)
{
    // Four bytes hold two keys here, and the arrow below comes in two parts. The keyboard has to
    // keep what one key leaves over and join what a later read brings.
    fake_term_send("a\x1bOP");      // a letter and F1 in one read
    fake_term_send("\x1b[");        // the up arrow, split across reads
    fake_term_send("A");
    EXPECT_EQ(service(0x1000), 0x1E61);
    EXPECT_EQ(service(0x1000), 0x3B00);
    EXPECT_EQ(service(0x1000), 0x48E0);   // extended function: character E0h
    EXPECT_TRUE(fake_term_is_open());
    // Three requests, one opening: the terminal stays open between them.
    EXPECT_EQ(fake_term_opens(), 1);
}

// Function 01h only looks: the key is still there for function 00h, which takes it. The poll after
// that finds nothing and sets the zero flag.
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

// ESC could begin a longer sequence, so the keyboard can settle on the key 011Bh only once no more
// bytes come.
TEST_F(fake_keyboard, an_escape_with_nothing_after_it_is_the_escape_key)
{
    fake_term_send("\x1b");
    EXPECT_EQ(service(0x0000), 0x011B);
}

// The console gives one byte a call, so the key word 3B00h takes two: 0 for the missing character,
// then 3Bh.
TEST_F(fake_keyboard, console_input_gives_zero_then_the_scan_code_for_a_key_without_character)
{
    fake_term_send("\x1b[11~");   // F1 as a VT terminal sends it
    EXPECT_EQ(plat_kbd_getch(&kbd), 0);
    EXPECT_EQ(plat_kbd_getch(&kbd), 0x3B);
}

// Each request without a terminal answers "no key", but the message must not be repeated: the
// exact comparison fails on a second line.
TEST_F(fake_keyboard, no_terminal_is_reported_once)
{
    fake_term_none("no such device");
    uint16_t flags = 0;
    service(0x0100, &flags);
    EXPECT_NE(flags & PLAT_FLAG_ZERO, 0);
    service(0x0100, &flags);
    EXPECT_EQ(stderr_text(), "no terminal for key input (fake-tty: no such device)\r\n");
}

// A terminal of a test's own: the bytes it will send, and what was asked of it.
struct script_term {
    // What is still to be sent; read takes its bytes off the front.
    std::string bytes;
    int opens = 0;
    int closes = 0;

    // Succeeds without filling in the two strings, which these tests do not need.
    static int16_t open(void* user, const char**, const char**)
    {
        ++static_cast<script_term*>(user)->opens;
        return 1;
    }
    static int32_t read(void* user, uint8_t* buf, int32_t n, int32_t timeout_ms)
    {
        std::string& b = static_cast<script_term*>(user)->bytes;
        // With the script used up, a wait without limit (a negative timeout) gets -1, so a test
        // that asks for one key too many ends instead of hanging. A limited wait gets 0, nothing
        // in time.
        if (b.empty())
            return timeout_ms < 0 ? -1 : 0;
        // No more than the caller's buffer holds; the rest stays for the next read.
        const auto take = static_cast<int32_t>(std::min<size_t>(b.size(), static_cast<size_t>(n)));
        std::memcpy(buf, b.data(), static_cast<size_t>(take));
        b.erase(0, static_cast<size_t>(take));
        return take;
    }
    static void close(void* user) { ++static_cast<script_term*>(user)->closes; }
    // The description carries this object's address, so the object must stay in place until its
    // keyboard is closed.
    plat_kbd_desc desc() { return {open, read, close, this}; }
};

TEST(keyboard_instances, each_reads_its_own_terminal_and_keeps_its_own_keys)
{
    script_term one, two;
    one.bytes = "ab";
    two.bytes = "\x1bOP";   // F1
    plat_kbd k1, k2;
    const plat_kbd_desc d1 = one.desc(), d2 = two.desc();
    plat_kbd_init(&k1, &d1);
    plat_kbd_init(&k2, &d2);
    plat_regs r{};
    r.ax = 0x1000;
    plat_kbd_service(&k1, &r);
    EXPECT_EQ(r.ax, 0x1E61);
    EXPECT_EQ(plat_kbd_getch(&k2), 0);   // F1 begins on the console: 0, then its scan code
    r = {};
    r.ax = 0x1000;
    plat_kbd_service(&k1, &r);           // k2's half-read key is no business of k1
    EXPECT_EQ(r.ax, 0x3062);
    EXPECT_EQ(plat_kbd_getch(&k2), 0x3B);
    plat_kbd_close(&k1);
    EXPECT_EQ(one.opens, 1);
    EXPECT_EQ(one.closes, 1);
    EXPECT_EQ(two.opens, 1);
    // Closing k1 must not reach the other keyboard's terminal.
    EXPECT_EQ(two.closes, 0);
    plat_kbd_close(&k2);
    EXPECT_EQ(two.closes, 1);
}

TEST(far_table, addresses_are_handed_out_in_order_and_each_table_knows_only_its_own)
{
    plat_far_table t, other;
    plat_far_table_init(&t);
    plat_far_table_init(&other);
    int a = 0, b = 0;
    const plat_routine count = [](void* user, plat_regs*) { ++*static_cast<int*>(user); };
    // Routines: one a paragraph from E000:0010 on; the same pair, the same address.
    EXPECT_EQ(plat_far_table_code(&t, count, &a), 0xE0000010u);
    // The address belongs to the pair of routine and user pointer: the same routine with another
    // user gets the next paragraph.
    EXPECT_EQ(plat_far_table_code(&t, count, &b), 0xE0000020u);
    EXPECT_EQ(plat_far_table_code(&t, count, &a), 0xE0000010u);
    EXPECT_EQ(plat_far_table_code(&t, nullptr, &a), 0u);
    plat_regs r{};
    EXPECT_EQ(plat_far_table_call(&t, 0xE0000020u, &r), 1);
    EXPECT_EQ(plat_far_table_call(&other, 0xE0000020u, &r), 0);
    // In turn: a slot not yet given out, an offset inside a paragraph, the offset before the first
    // routine, and another segment.
    for (plat_far bad : {0xE0000030u, 0xE0000018u, 0xE0000000u, 0xD0000010u})
        EXPECT_EQ(plat_far_table_call(&t, bad, &r), 0) << std::hex << bad;
    // The one call that succeeded went to the second address, so only b was counted up.
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    // Two entries are taken, so this fills the rest. The addresses inside the table serve only as
    // distinct user pointers; calling one of these routines would write into the table itself.
    for (int i = 2; i < PLAT_FAR_ROUTINES; ++i)
        EXPECT_NE(plat_far_table_code(&t, count, &t.routines[i]), 0u);
    EXPECT_EQ(plat_far_table_code(&t, count, &other), 0u);   // full
    // A full table still finds a pair it already has.
    EXPECT_EQ(plat_far_table_code(&t, count, &b), 0xE0000020u);

    // Blocks: from 1000:0100 on, each starting on a paragraph.
    uint8_t small[5], big[40];
    // Five bytes fill 0100h to 0104h, so the next block starts at the following paragraph, 0110h.
    // Asking again for the same block gives its first address.
    EXPECT_EQ(plat_far_table_data(&t, small, sizeof small), 0x10000100u);
    EXPECT_EQ(plat_far_table_data(&t, big, sizeof big), 0x10000110u);
    EXPECT_EQ(plat_far_table_data(&t, small, sizeof small), 0x10000100u);
    EXPECT_EQ(plat_far_table_mem(&t, PLAT_DATA_SEG, 0x0110, 40), big);
    // From 2 bytes in, 38 bytes end exactly at the block's 40; one more is refused.
    EXPECT_EQ(plat_far_table_mem(&t, PLAT_DATA_SEG, 0x0112, 38), big + 2);
    EXPECT_EQ(plat_far_table_mem(&t, PLAT_DATA_SEG, 0x0112, 39), nullptr);   // runs past the block
    EXPECT_EQ(plat_far_table_mem(&t, PLAT_DATA_SEG, 0x0105, 1), nullptr);    // between blocks
    EXPECT_EQ(plat_far_table_mem(&t, 0x2000, 0x0110, 1), nullptr);
    EXPECT_EQ(plat_far_table_mem(&other, PLAT_DATA_SEG, 0x0110, 1), nullptr);
}

TEST(fake_codepage, double_byte_codes_come_from_the_converter_and_the_lower_code_wins)
{
    fake_codepage_reset();
    EXPECT_EQ(plat_sjis_double_ready(), 1);
    EXPECT_EQ(plat_sjis_to_unicode(0x82A0), 0x3042u);
    EXPECT_EQ(plat_sjis_to_unicode(0x82A1), PLAT_NO_CHAR);
    uint8_t out[2] = {};
    // Code page 932 has U+2160 at both 8754h and FA4Ah, and the lower one must come back.
    ASSERT_EQ(plat_sjis_from_unicode(0x2160, out), 2);
    EXPECT_EQ(out[0], 0x87);
    EXPECT_EQ(out[1], 0x54);
    EXPECT_EQ(plat_sjis_from_unicode(0x3043, out), 0);
}

// A font service of the test's own over the fake files.
class fake_font : public ::testing::Test {
protected:
    // The font's description points at this table, so it is set up before the font and has to last
    // as long.
    plat_far_table far;
    plat_font font;

    void SetUp() override
    {
        fake_file_reset();
        // A font named in the environment would be used in place of the default file set below.
        unsetenv("VEXA_FONT");
        fake_font_set_default("fonts/test.hex");
        plat_far_table_init(&far);
        const plat_font_desc desc = {nullptr, &far};
        plat_font_init(&font, &desc);
    }
    void TearDown() override { plat_font_discard(&font); }

    // Asks for a glyph reader: bx is 0 for single-byte and 0100h for double-byte codes, dx has the
    // width in its high byte and the height in its low one, so 0810h is 8 by 16. A clear carry
    // flag means served, and only then do ES:BX hold the routine's address.
    uint16_t request(uint16_t bx, uint16_t dx, plat_far* routine = nullptr)
    {
        plat_regs r{};
        r.ax = 0x5000;
        r.bx = bx;
        r.dx = dx;
        plat_font_request(&font, &r);
        if (routine != nullptr)
            *routine = plat_far_of(r.es, r.bx);
        return r.flags & PLAT_FLAG_CARRY ? 0 : 1;
    }
};

TEST_F(fake_font, the_default_font_file_is_read_through_the_host)
{
    // 8 zeros and 24 F make 32 hex digits, 16 rows of one byte; the line end is CR LF.
    fake_file_put("fonts/test.hex", "0041:00000000" + std::string(24, 'F') + "\r\n");
    EXPECT_EQ(request(0x0000, 0x0810), 1);
    EXPECT_EQ(stderr_text(), "");
}

TEST_F(fake_font, a_bad_line_is_named_and_every_request_refused)
{
    // The first line is a good glyph, yet one bad line refuses the whole file.
    fake_file_put("fonts/test.hex", "0041:" + std::string(32, '0') + "\nnot a glyph\n");
    EXPECT_EQ(request(0x0000, 0x0810), 0);
    EXPECT_EQ(stderr_text(), "font fonts/test.hex: line 2 is not a glyph line\r\n");
}

TEST_F(fake_font, a_missing_font_is_reported)
{
    // The default file is named in SetUp but was never put there.
    EXPECT_EQ(request(0x0000, 0x0810), 0);
    EXPECT_EQ(stderr_text(), "cannot read font fonts/test.hex: No such file or directory\r\n");
}

TEST_F(fake_font, two_services_in_one_table_each_serve_their_own_font)
{
    fake_file_put("full.hex", "0041:" + std::string(32, 'F') + "\n");
    fake_file_put("bars.hex", "0041:" + std::string(32, '3') + "\n");
    const plat_font_desc full_desc = {"full.hex", &far};
    const plat_font_desc bars_desc = {"bars.hex", &far};
    plat_font full, bars;
    plat_font_init(&full, &full_desc);
    plat_font_init(&bars, &bars_desc);
    EXPECT_STREQ(plat_font_file(&full), "full.hex");   // the description's file, not the default
    plat_far at[2] = {};
    plat_font* services[2] = {&full, &bars};
    for (int i = 0; i < 2; ++i) {
        plat_regs r{};
        r.ax = 0x5000;
        r.dx = 0x0810;
        plat_font_request(services[i], &r);
        ASSERT_EQ(r.flags & PLAT_FLAG_CARRY, 0);
        at[i] = plat_far_of(r.es, r.bx);
    }
    // The address is all that a later call has to tell the two services apart.
    EXPECT_NE(at[0], at[1]);
    uint8_t buf[16];
    const plat_far buf_at = plat_far_table_data(&far, buf, sizeof buf);
    const uint8_t row[2] = {0xFF, 0x33};
    for (int i = 0; i < 2; ++i) {
        // The reader takes the character code in CX and the buffer's address in ES:SI.
        plat_regs g{};
        g.cx = 0x41;
        g.es = plat_far_seg(buf_at);
        g.si = plat_far_off(buf_at);
        ASSERT_EQ(plat_far_table_call(&far, at[i], &g), 1);
        // Every row of a font is the same byte, FFh or 33h. Both calls fill the same buffer, so
        // rows left from the first font would fail the second count.
        EXPECT_EQ(std::count(buf, buf + 16, row[i]), 16) << i;
    }
    plat_font_discard(&full);
    plat_font_discard(&bars);
}

class fake_screen : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake_file_reset();
        fake_window_reset();
        fake_state_set("/home/u");
        // A path set in the environment would come before the state folder that these tests rely
        // on.
        unsetenv("VEXA_SCREEN");
    }
    static constexpr const char* PATH = "/home/u/vexa/screen";
};

// The second argument tells whether a missing screen may be created: 0 refuses and must leave no
// file behind, 1 makes it.
TEST_F(fake_screen, a_missing_screen_is_made_for_drawing_but_not_for_reading)
{
    plat_screen s;
    EXPECT_EQ(plat_screen_open(&s, 0), 0);
    EXPECT_EQ(stderr_text(), std::string("cannot open screen ") + PATH + ": No such file or directory\r\n");
    EXPECT_FALSE(fake_window_exists(PATH));
    ASSERT_EQ(plat_screen_open(&s, 1), 1);
    // The same address, not just equal bytes: drawing goes straight into the screen file's memory.
    EXPECT_EQ(s.mem(), fake_window_bytes(PATH));
    plat_screen_close(&s);
}

TEST_F(fake_screen, each_refusal_has_its_message)
{
    struct refusal {
        const char* label;
        // A plain function pointer, so the setups cannot capture anything; PATH is usable in them
        // because it is a static constant.
        void (*setup)();
        std::string message;
    };
    const refusal cases[] = {
        {"wrong size", [] { fake_window_put(PATH, 65535); },
         std::string("screen ") + PATH + " is not a 65536-byte screen file; left unchanged\r\n"},
        {"a folder", [] { fake_window_put_folder(PATH); },
         std::string("screen ") + PATH + " is not a 65536-byte screen file; left unchanged\r\n"},
        {"cannot create", [] { fake_window_fail_create(EACCES); },
         std::string("cannot create screen ") + PATH + ": Permission denied\r\n"},
        {"no home", [] { fake_state_set(""); }, "cannot find the screen: set VEXA_SCREEN or FAKE_HOME\r\n"},
    };
    for (const refusal& c : cases) {
        // The cases share one test, so the fixture is set up again for each: files of the case
        // before go and the home folder is back.
        SetUp();
        // Clears the creation error that a case may have set, so that it cannot decide the next
        // one.
        fake_window_fail_create(0);
        c.setup();
        plat_screen s;
        EXPECT_EQ(plat_screen_open(&s, 1), 0) << c.label;
        // The whole text is compared, so a second message fails as well.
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
    EXPECT_EQ(s.mem(), fake_window_bytes("/elsewhere/screen"));
    plat_screen_close(&s);
    // The environment outlives the test, and later tests in this process would find the path still
    // set.
    unsetenv("VEXA_SCREEN");
}

}  // namespace
