// Glyph text and key input against fake services: the registers that reach
// the font service, the glyph routines and the keyboard service, and what
// the module makes of their answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bios.h"
#include "gr.h"

namespace {

// ---------------------------------------------------------------------------
// A text instance of the test's own over a fake font service and fake glyph
// routines, in a far-address table and onto a screen of its own.

struct answer {
    uint8_t ah;
    uint16_t es, bx;
};

// The registers are a copy taken on entry to the fake routine, so CX, ES and SI stay as the module
// passed them even after the fake overwrites AX.
struct glyph_call {
    char kind;   // 's' or 'd'
    plat_regs regs;
};

// The screen byte of four dots (leftmost in bit 3), worked out pixel by pixel.
uint8_t screen_byte(unsigned dots)
{
    // Bit 3 lands in bits 0-1 and bit 0 in bits 6-7, so the order of the dots is reversed. Dots
    // 1010b set pixels 0 and 2, giving 03h | 30h = 33h; dots 0101b set pixels 1 and 3, giving 0Ch
    // | C0h = CCh.
    unsigned v = 0;
    for (int px = 0; px < 4; ++px) {
        if (dots & (8u >> px))
            v |= 3u << (2 * px);
    }
    return static_cast<uint8_t>(v);
}

// The fixture hands itself to the module as the user pointer, so the static callbacks can cast it
// back and record their calls here. A test sets answers, runs the module, then looks at
// service_calls, glyph_calls and the screen bytes.
class font_fake : public ::testing::Test {
protected:
    // Must stay above target, whose initialiser takes screen.data(): members are initialised in
    // the order they are declared. Tests refill the vector in place and must not resize it, as
    // target would then point at freed memory.
    std::vector<uint8_t> screen = std::vector<uint8_t>(GR_WINDOW_BYTES, 0);
    gr_screen target = {screen.data()};
    plat_far_table far;
    gr_text t;

    std::vector<plat_regs> service_calls;
    std::vector<answer> answers;   // one per call, in order; a call beyond them is refused
    std::vector<glyph_call> glyph_calls;
    // The fake routines draw the code itself: every row of a single-byte
    // glyph is the code's low byte, every row of a double-byte glyph its
    // high byte and then its low byte; fixed_row, when set, replaces that.
    int fixed_row = -1;

    static void fake_font_service(void* user, plat_regs* r)
    {
        auto* f = static_cast<font_fake*>(user);
        f->service_calls.push_back(*r);
        // The call is already recorded, so size() is its number counted from 1 and size() - 1 its
        // answer. The refusal carries a non-zero ES:BX, so a module that ignored AH would store
        // 11112222h instead of 0.
        const answer a = f->service_calls.size() <= f->answers.size() ? f->answers[f->service_calls.size() - 1]
                                                                      : answer{0x86, 0x1111, 0x2222};
        // Only AH changes; AL goes back as it came in.
        r->ax = plat_word(a.ah, plat_lo(r->ax));
        r->es = a.es;
        r->bx = a.bx;
    }
    void fake_reader(plat_regs* r, char kind)
    {
        // Recorded before the buffer is resolved, so a call with a bad ES:SI still counts and its
        // registers can still be looked at.
        glyph_calls.push_back({kind, *r});
        // Goes through the same far-address table the module was given, and gives the host pointer
        // for GR_GLYPH_BYTES bytes at ES:SI.
        uint8_t* buf = plat_far_table_mem(&far, r->es, r->si, GR_GLYPH_BYTES);
        ASSERT_NE(buf, nullptr);
        for (int i = 0; i < GR_GLYPH_BYTES; ++i) {
            // The condition groups as (single or odd index), then low byte, else high byte. Code
            // 8140h fills the buffer with 81h 40h 81h 40h and so on, while 41h as a single-byte
            // code gives 41h throughout.
            uint8_t b = kind == 's' || i % 2 == 1 ? plat_lo(r->cx) : plat_hi(r->cx);
            buf[i] = fixed_row >= 0 ? static_cast<uint8_t>(fixed_row) : b;
        }
        r->ax = 0x1234;   // the status, which the module does not read
    }
    static void fake_single(void* user, plat_regs* r) { static_cast<font_fake*>(user)->fake_reader(r, 's'); }
    static void fake_double(void* user, plat_regs* r) { static_cast<font_fake*>(user)->fake_reader(r, 'd'); }
    // The glyph tests need neither keyboard nor console, so reaching either callback fails the
    // test that is running.
    static void no_key_service(void*, plat_regs*) { ADD_FAILURE() << "the keyboard service was called"; }
    static int16_t no_console(void*)
    {
        ADD_FAILURE() << "the console was read";
        return -1;
    }

    void SetUp() override
    {
        // The table has to be initialised before any routine is entered in it.
        plat_far_table_init(&far);
        const gr_text_desc desc = {fake_font_service, no_key_service, no_console, this, &far, &target};
        gr_text_init(&t, &desc);
        // The returned far addresses are what the font service answers with; the module calls the
        // fakes only through them.
        single_at = plat_far_table_code(&far, fake_single, this);
        double_at = plat_far_table_code(&far, fake_double, this);
    }

    // Font set up as gr_font_init(8, 16) with both routines found.
    void both_routines(int16_t width = 8, int16_t height = 16)
    {
        // The double-byte answer comes first because gr_text_font_init asks for that font first.
        // Swapping the two would send single-byte codes to the 'd' routine.
        answers = {{0, plat_far_seg(double_at), plat_far_off(double_at)},
                   {0, plat_far_seg(single_at), plat_far_off(single_at)}};
        ASSERT_EQ(gr_text_font_init(&t, width, height), 1);
        // The fake picks its answer by the number of recorded calls, so clearing them also starts
        // the answers again from the first one.
        service_calls.clear();
    }

    std::vector<uint16_t> codes_read() const
    {
        std::vector<uint16_t> codes;
        for (const glyph_call& c : glyph_calls)
            codes.push_back(c.regs.cx);
        return codes;
    }

    plat_far single_at = 0;
    plat_far double_at = 0;
};

TEST_F(font_fake, init_asks_for_the_double_byte_font_first_then_the_single_byte_one)
{
    struct size_case {
        int16_t width, height;
        uint16_t double_dx, single_dx;
    };
    // DX holds the width in its high byte and the height in its low byte, and a double-byte glyph
    // is twice as wide. For 12 by 24 the double-byte request is 24 by 24, or 1818h, and the
    // single-byte one 12 by 24, or 0C18h.
    for (const size_case& c : {size_case{8, 16, 0x1010, 0x0810}, size_case{12, 24, 0x1818, 0x0C18},
                               size_case{4, 8, 0x0808, 0x0408}}) {
        SCOPED_TRACE(c.width);
        service_calls.clear();
        // No answers are set, so both lookups are refused; the width and height checked below are
        // stored all the same.
        gr_text_font_init(&t, c.width, c.height);
        ASSERT_EQ(service_calls.size(), 2u);
        const plat_regs& d = service_calls[0];
        const plat_regs& s = service_calls[1];
        EXPECT_EQ(d.ax, 0x5000);
        EXPECT_EQ(d.bx, 0x0100);
        EXPECT_EQ(d.dx, c.double_dx);
        EXPECT_EQ(d.bp, 0);
        EXPECT_EQ(s.ax, 0x5000);
        EXPECT_EQ(s.bx, 0x0000);
        EXPECT_EQ(s.dx, c.single_dx);
        EXPECT_EQ(s.bp, 0);
        EXPECT_EQ(t.font_width, c.width);
        EXPECT_EQ(t.font_height, c.height);
    }
}

TEST_F(font_fake, lookup_returns_es_bx_as_a_far_address_and_0_on_any_refusal)
{
    // The second and third answers repeat the good address with a non-zero AH, so only AH can be
    // what turns the result into 0. The good one puts ES in the high word: 1234h:5678h becomes
    // 12345678h.
    answers = {{0x00, 0x1234, 0x5678}, {0x01, 0x1234, 0x5678}, {0x86, 0x1234, 0x5678}, {0xFF, 0, 0}};
    EXPECT_EQ(gr_text_font_lookup(&t, 1, 8, 16), 0x12345678u);
    EXPECT_EQ(gr_text_font_lookup(&t, 1, 8, 16), 0u);
    EXPECT_EQ(gr_text_font_lookup(&t, 0, 16, 16), 0u);
    EXPECT_EQ(gr_text_font_lookup(&t, 0, 16, 16), 0u);
}

TEST_F(font_fake, init_result_and_stored_routines_follow_the_answers)
{
    struct init_case {
        uint8_t double_ah, single_ah;
        int16_t result;
    };
    // One routine out of two is enough for a result of 1; only two refusals give 0.
    for (const init_case& c : {init_case{0x86, 0x86, 0}, init_case{0, 0x86, 1}, init_case{0x86, 0, 1},
                               init_case{0, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << int(c.double_ah) << "/" << int(c.single_ah));
        // An earlier set-up found both; every new one replaces both addresses.
        t.double_reader = t.single_reader = 0x99998888u;
        // Without this the fake would count on from the case before and refuse both lookups, as
        // the new answers hold only two entries.
        service_calls.clear();
        answers = {{c.double_ah, 0xD000, 0x0010}, {c.single_ah, 0x5000, 0x0020}};
        EXPECT_EQ(gr_text_font_init(&t, 8, 16), c.result);
        // A refused lookup has to store 0 and not keep the earlier address, or glyphs would still
        // be read through a routine of the old font.
        EXPECT_EQ(t.double_reader, c.double_ah == 0 ? 0xD0000010u : 0u);
        EXPECT_EQ(t.single_reader, c.single_ah == 0 ? 0x50000020u : 0u);
    }
}

TEST_F(font_fake, read_glyph_calls_the_routine_for_the_code_with_cx_and_es_si_at_the_buffer)
{
    both_routines();
    struct code_case {
        uint16_t code;
        char kind;
    };
    // The cases sit on both sides of the split: FEh still goes to the single-byte routine, and FFh
    // is the first code that goes to the double-byte one.
    for (const code_case& c : {code_case{0x00, 's'}, code_case{0x41, 's'}, code_case{0xFE, 's'},
                               code_case{0xFF, 'd'}, code_case{0x100, 'd'}, code_case{0x8140, 'd'},
                               code_case{0xFFFF, 'd'}}) {
        SCOPED_TRACE(c.code);
        glyph_calls.clear();
        gr_text_read_glyph(&t, c.code);
        ASSERT_EQ(glyph_calls.size(), 1u);
        const plat_regs& r = glyph_calls[0].regs;
        EXPECT_EQ(glyph_calls[0].kind, c.kind);
        EXPECT_EQ(r.cx, c.code);
        EXPECT_EQ(r.es, PLAT_DATA_SEG);
        EXPECT_EQ(r.ds, PLAT_DATA_SEG);
        // Resolving ES:SI has to lead back to this instance's own glyph_buf, the buffer the
        // drawing reads from.
        EXPECT_EQ(plat_far_table_mem(&far, r.es, r.si, GR_GLYPH_BYTES), t.glyph_buf);
    }
}

TEST_F(font_fake, read_glyph_without_a_routine_leaves_the_buffer_as_it_was)
{
    // Only the double-byte font is found, so init still returns 1 while single_reader is 0.
    answers = {{0, plat_far_seg(double_at), plat_far_off(double_at)}, {0x86, 0, 0}};
    ASSERT_EQ(gr_text_font_init(&t, 8, 16), 1);
    uint8_t before[GR_GLYPH_BYTES];
    // XOR with the index gives each byte a different value, so a partial write or a shifted copy
    // would show as well as a plain fill.
    for (int i = 0; i < GR_GLYPH_BYTES; ++i)
        before[i] = t.glyph_buf[i] = static_cast<uint8_t>(0x5A ^ i);
    gr_text_read_glyph(&t, 0x41);
    EXPECT_TRUE(glyph_calls.empty());
    EXPECT_EQ(std::memcmp(t.glyph_buf, before, sizeof before), 0);

    // Now the double-byte address is gone too, which puts 8140h in the same position as 41h above.
    t.double_reader = 0;
    gr_text_read_glyph(&t, 0x8140);
    EXPECT_TRUE(glyph_calls.empty());
    EXPECT_EQ(std::memcmp(t.glyph_buf, before, sizeof before), 0);
}

TEST_F(font_fake, puts_splits_the_text_at_lead_bytes_and_advances_by_the_glyph_width)
{
    both_routines();
    struct text_case {
        const char* text;
        std::vector<uint16_t> codes;
        std::vector<int> widths;   // cell widths in dots, in order
    };
    // The cases take the ends of the lead-byte ranges: 80h, 9Fh, E0h and FFh join the byte after
    // them, while 7Fh, A0h and DFh stand alone. 0Ah is drawn as a glyph and starts no new line.
    // The literals are split where a following A or B would be read as part of the hex escape.
    const text_case cases[] = {
        {"\xA5", {0xA5}, {8}},
        {"\x81\x40", {0x8140}, {16}},
        {"\x80\x41", {0x8041}, {16}},
        {"\x9F\xFC", {0x9FFC}, {16}},
        {"\xE0\x40", {0xE040}, {16}},
        {"\xFF\x41", {0xFF41}, {16}},
        {"\x7F\xA0\xDF", {0x7F, 0xA0, 0xDF}, {8, 8, 8}},
        {"\x0A" "A\x82\xA0" "B", {0x0A, 0x41, 0x82A0, 0x42}, {8, 8, 16, 8}},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        std::fill(screen.begin(), screen.end(), 0);
        glyph_calls.clear();
        gr_text_puts(&t, 0, 0, c.text);
        EXPECT_EQ(codes_read(), c.codes);
        // Row 0 of the screen: each glyph where the widths before it put it.
        std::vector<uint8_t> want(GR_PITCH, 0);
        int byte = 0;
        for (size_t i = 0; i < c.codes.size(); ++i) {
            const uint16_t code = c.codes[i];
            // A single-byte row holds 8 dots, the low byte; a double-byte row is high byte then
            // low byte, which is the 16-bit code itself.
            const unsigned dots = c.widths[i] == 8 ? (code & 0xFFu) : code;
            // Each screen byte takes four dots, the leftmost nibble first. 8140h splits into 8, 1,
            // 4, 0 and gives 03h C0h 0Ch 00h.
            for (int n = c.widths[i] / 4 - 1; n >= 0; --n)
                want[byte++] = screen_byte((dots >> (4 * n)) & 0xFu);
        }
        // Comparing the full pitch also shows that nothing was drawn behind the last glyph.
        EXPECT_EQ(std::vector<uint8_t>(screen.begin(), screen.begin() + GR_PITCH), want);
    }
}

TEST_F(font_fake, puts_advance_follows_the_font_width)
{
    // The advance is 12 dots but a single-byte row still has only 8, so each such cell is two
    // drawn bytes and one blank. The double-byte cell advances 24 dots, six bytes, of which four
    // are drawn.
    both_routines(12, 16);
    fixed_row = 0xFF;
    gr_text_puts(&t, 0, 0, "AB\x82\xA0" "C");
    // Cells start at x = 0, 12, 24 (double-byte, 16 dots wide) and 48.
    std::vector<uint8_t> row(screen.begin(), screen.begin() + 16);
    const std::vector<uint8_t> want = {0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0};
    EXPECT_EQ(row, want);
}

TEST_F(font_fake, a_lead_byte_before_the_terminator_ends_the_text)
{
    both_routines();
    // Exactly as long as the text: nothing behind the zero may be read.
    for (const char* text : {"A\x82", "\xE0", "\x9F"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        const size_t n = std::strlen(text) + 1;
        // A heap block of just this size puts any read behind the zero outside the allocation,
        // where a memory checker can catch it.
        char* heap = new char[n];
        std::memcpy(heap, text, n);
        glyph_calls.clear();
        gr_text_puts(&t, 0, 0, heap);
        delete[] heap;
        // The round brackets choose the count-and-value constructor: one 41h for the text that
        // starts with A, and an empty list for those that are only a lead byte.
        EXPECT_EQ(codes_read(), std::vector<uint16_t>(text[0] == 'A' ? 1 : 0, 0x41));
    }
}

TEST_F(font_fake, code_ff_is_drawn_by_the_double_byte_routine_four_bytes_a_row)
{
    both_routines();
    // A background that is neither 00h nor FFh tells blank dots that were drawn, which store 00h,
    // from bytes that were left alone.
    std::fill(screen.begin(), screen.end(), 0x55);
    gr_text_putc(&t, 0, 0, 0xFF);
    ASSERT_EQ(glyph_calls.size(), 1u);
    EXPECT_EQ(glyph_calls[0].kind, 'd');
    for (int r = 0; r < 16; ++r) {
        SCOPED_TRACE(r);
        const uint8_t* row = &screen[static_cast<size_t>(r) * GR_PITCH];
        // Rows are 00h FFh: eight blank dots, then eight dots.
        EXPECT_EQ(row[0], 0x00);
        EXPECT_EQ(row[1], 0x00);
        EXPECT_EQ(row[2], 0xFF);
        EXPECT_EQ(row[3], 0xFF);
        EXPECT_EQ(row[4], 0x55);
    }
    EXPECT_EQ(screen[16 * GR_PITCH], 0x55);
}

TEST_F(font_fake, glyph_bytes_a5_become_33_and_cc_on_whole_bytes)
{
    both_routines();
    fixed_row = 0xA5;
    // The dot position is cut down to a whole byte, x / 4, so 0, 2 and 3 all draw at byte 0 with
    // no shift of the pattern.
    for (uint16_t x : {0, 2, 3}) {
        SCOPED_TRACE(x);
        std::fill(screen.begin(), screen.end(), 0x55);
        gr_text_putc(&t, x, 0, 0x41);
        for (int r = 0; r < 16; ++r) {
            EXPECT_EQ(screen[r * GR_PITCH], 0x33) << "row " << r;
            EXPECT_EQ(screen[r * GR_PITCH + 1], 0xCC) << "row " << r;
            EXPECT_EQ(screen[r * GR_PITCH + 2], 0x55) << "row " << r;
        }
        EXPECT_EQ(screen[16 * GR_PITCH], 0x55);
        // The last byte of row 0 would change if the glyph spilled to the left and into the end of
        // a row.
        EXPECT_EQ(screen[GR_PITCH - 1], 0x55);
    }
}

TEST_F(font_fake, rows_drawn_follow_the_height_but_never_pass_the_buffer)
{
    both_routines();
    fixed_row = 0xFF;
    struct height_case {
        int16_t height;
        int single_rows, double_rows;
    };
    // The buffer limits the rows to 32 of one byte or 16 of two. Height 24 therefore gives 24
    // single-byte rows but 16 double-byte ones, and height 40 gives 32 and 16; zero and negative
    // heights draw nothing.
    for (const height_case& c : {height_case{0, 0, 0}, height_case{-1, 0, 0}, height_case{1, 1, 1},
                                 height_case{16, 16, 16}, height_case{24, 24, 16},
                                 height_case{40, 32, 16}}) {
        SCOPED_TRACE(c.height);
        t.font_height = c.height;
        std::fill(screen.begin(), screen.end(), 0);
        gr_text_putc(&t, 0, 0, 0x41);
        // Eight dots to the right is byte 2 of the row, clear of the two bytes of the first glyph,
        // so the two row counts stay apart.
        gr_text_putc(&t, 8, 0, 0x8140);
        int single_rows = 0, double_rows = 0;
        // Looks at 64 rows, more than the greatest height tried, so rows drawn too many would be
        // counted.
        for (int r = 0; r < 64; ++r) {
            single_rows += screen[r * GR_PITCH] != 0;
            double_rows += screen[r * GR_PITCH + 2] != 0;
        }
        EXPECT_EQ(single_rows, c.single_rows);
        EXPECT_EQ(double_rows, c.double_rows);
    }
}

TEST_F(font_fake, glyphs_wrap_inside_the_window)
{
    both_routines();
    fixed_row = 0xFF;
    std::fill(screen.begin(), screen.end(), 0);
    // The last byte of row 255: the row's bytes run on into offset 0, and
    // the following rows are rows 0 to 14.
    gr_text_putc(&t, 1020, 255, 0x8140);
    // x = 1020 is byte 255 and row 255 starts at 65280, so the glyph begins at 65535. Its other
    // three bytes wrap to offsets 0, 1 and 2.
    EXPECT_EQ(screen[65535], 0xFF);
    EXPECT_EQ(screen[0], 0xFF);
    EXPECT_EQ(screen[1], 0xFF);
    EXPECT_EQ(screen[2], 0xFF);
    EXPECT_EQ(screen[3], 0x00);
    EXPECT_EQ(screen[255], 0xFF);          // row 1 of the glyph starts at offset 255
    EXPECT_EQ(screen[14 * GR_PITCH + 255], 0xFF);
    // Glyph row 15 wrapped to screen row 14, so row 15 must still be empty.
    EXPECT_EQ(screen[15 * GR_PITCH + 255], 0x00);
}

TEST_F(font_fake, nothing_is_drawn_before_the_font_is_set_up)
{
    std::fill(screen.begin(), screen.end(), 0x55);
    gr_text_puts(&t, 0, 0, "A\x82\xA0");
    EXPECT_TRUE(glyph_calls.empty());
    EXPECT_TRUE(std::all_of(screen.begin(), screen.end(), [](uint8_t b) { return b == 0x55; }));
}

TEST_F(font_fake, an_instance_shares_no_state_with_another_or_the_default_one)
{
    both_routines(12, 16);
    gr_text other;
    // Uses the same services, far table and screen as t, so anything found in the new instance
    // beyond its zeroes would have come from shared state.
    gr_text_init(&other, &t.desc);
    EXPECT_EQ(other.font_width, 0);
    EXPECT_EQ(other.double_reader, 0u);
    EXPECT_EQ(other.single_reader, 0u);
    gr_text_puts(&other, 0, 0, "A");
    EXPECT_TRUE(glyph_calls.empty());
    // These are the default instance's variables, which must still be zero although t was set up
    // as 12 by 16.
    EXPECT_EQ(gr_font_width, 0);
    EXPECT_EQ(gr_font_height, 0);
    EXPECT_EQ(gr_double_reader, 0u);
    EXPECT_EQ(gr_single_reader, 0u);
    gr_text_putc(&t, 0, 0, 0x41);
    // Reading 41h fills t's buffer with 41h; a single such byte in the default buffer would mean
    // the two overlap.
    EXPECT_EQ(std::count(gr_glyph_buf, gr_glyph_buf + GR_GLYPH_BYTES, 0x41), 0);
    EXPECT_EQ(std::count(t.glyph_buf, t.glyph_buf + GR_GLYPH_BYTES, 0x41), GR_GLYPH_BYTES);
}

// The gr_* calls draw with the module variables onto the default target.
TEST(default_text, the_module_variables_are_what_the_gr_calls_draw_with)
{
    std::vector<uint8_t> screen(GR_WINDOW_BYTES, 0x55);
    const gr_window_scope on(screen.data());
    // No font is set up here: gr_put_glyph draws what is already in the buffer, so a height and a
    // filled buffer are all it needs.
    gr_font_height = 2;
    std::fill(gr_glyph_buf, gr_glyph_buf + GR_GLYPH_BYTES, 0xA5);
    gr_put_glyph(4, 1, 0x41);
    EXPECT_EQ(gr_default_text.font_height, 2);
    // The module variables last as long as the process, and other tests expect them to be zero.
    gr_font_height = 0;
    std::fill(gr_glyph_buf, gr_glyph_buf + GR_GLYPH_BYTES, 0);
    // (4, 1) is row 1, byte 1, so offset 256 + 1 = 257; the second row lies one pitch further on,
    // at 513.
    const std::vector<std::pair<int, uint8_t>> want = {{257, 0x33}, {258, 0xCC}, {513, 0x33}, {514, 0xCC}};
    for (const auto& [offset, value] : want)
        EXPECT_EQ(screen[static_cast<size_t>(offset)], value) << offset;
    EXPECT_EQ(std::count(screen.begin(), screen.end(), 0x55), GR_WINDOW_BYTES - 4);
}

TEST(nibble_expand, each_dot_becomes_a_level_3_pixel_leftmost_in_the_low_bits)
{
    for (unsigned n = 0; n < 16; ++n)
        EXPECT_EQ(gr_nibble_expand[n], screen_byte(n)) << "nibble " << n;
}

// ---------------------------------------------------------------------------
// Fake keyboard service and console.

struct key_answer {
    uint16_t ax;
    bool zero;
    bool carry = false;   // a waiting function that could read no key
};
struct fake_keys {
    key_answer reply;
    std::vector<uint16_t> calls;   // AX as it arrived
    int console_reads = 0;
};

void fake_keyboard(void* user, plat_regs* r)
{
    auto* k = static_cast<fake_keys*>(user);
    // Saved before AX is overwritten with the reply, as the calls are checked for the function
    // number that arrived.
    k->calls.push_back(r->ax);
    // Both flags are set or cleared on every call, so a flag the module left in the registers
    // cannot pass for an answer.
    r->ax = k->reply.ax;
    if (k->reply.zero)
        r->flags |= PLAT_FLAG_ZERO;
    else
        r->flags &= static_cast<uint16_t>(~PLAT_FLAG_ZERO);
    if (k->reply.carry)
        r->flags |= PLAT_FLAG_CARRY;
    else
        r->flags &= static_cast<uint16_t>(~PLAT_FLAG_CARRY);
}

int16_t fake_getch(void* user)
{
    // The 0 returned is never a key the cases expect from a poll, so the result has to come from
    // the service's AX and the console read serves only to remove the key.
    ++static_cast<fake_keys*>(user)->console_reads;
    return 0;
}

void no_font_service(void*, plat_regs*) { ADD_FAILURE() << "the font service was called"; }

TEST(getkey, follows_the_zero_flag_and_the_character_byte)
{
    struct key_case {
        uint16_t mode;
        key_answer reply;
        int expect;        // as a 16-bit pattern, or -1
        int reads;
        // The low byte of mode is put in both AH and AL: 01h and 0101h both arrive as 0101h, and
        // 0100h arrives as 0000h, a waiting call.
        uint16_t ax_in;
    };
    // A low byte of 00h gives the full key word and, in a poll, takes two console reads. E0h under
    // functions 10h and 11h also gives the full word, but with one read; any other low byte is
    // returned alone.
    const key_case cases[] = {
        // Polls: a key waiting is removed through the console.
        {0x01, {0x1E61, true}, -1, 0, 0x0101},
        {0x01, {0x1E61, false}, 0x61, 1, 0x0101},
        {0x01, {0x3B00, false}, 0x3B00, 2, 0x0101},
        {0x01, {0x8500, false}, 0x8500, 2, 0x0101},
        {0x01, {0x00FF, false}, 0xFF, 1, 0x0101},
        {0x11, {0x48E0, false}, 0x48E0, 1, 0x1111},
        {0x11, {0x1C0D, false}, 0x0D, 1, 0x1111},
        {0x11, {0x48E0, true}, -1, 0, 0x1111},
        {0x0101, {0x1E61, true}, -1, 0, 0x0101},
        {0x0101, {0x1E61, false}, 0x61, 1, 0x0101},
        // Any other function that reports no key.
        {0x02, {0x0000, true}, -1, 0, 0x0202},
        // Waiting functions: the service took the key; the zero flag is no report.
        {0x00, {0x1E61, false}, 0x61, 0, 0x0000},
        {0x00, {0x3B00, true}, 0x3B00, 0, 0x0000},
        {0x10, {0x48E0, true}, 0x48E0, 0, 0x1010},
        {0x10, {0x4800, false}, 0x4800, 0, 0x1010},
        {0x0100, {0x2E03, false}, 0x03, 0, 0x0000},
        // Key word 0000h is a key like any other; only the carry flag says
        // that no key could be read.
        {0x00, {0x0000, true}, 0, 0, 0x0000},
        {0x10, {0x0000, false}, 0, 0, 0x1010},
        {0x00, {0x0000, true, true}, -1, 0, 0x0000},
        {0x10, {0x1E61, false, true}, -1, 0, 0x1010},
    };
    fake_keys keys;
    // Reading a key touches neither far memory nor the screen, so the table and the target are
    // null here.
    const gr_text_desc desc = {no_font_service, fake_keyboard, fake_getch, &keys, nullptr, nullptr};
    gr_text t;
    gr_text_init(&t, &desc);
    for (const key_case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "mode " << c.mode << " ax " << c.reply.ax
                                        << " zf " << c.reply.zero);
        keys.reply = c.reply;
        keys.calls.clear();
        keys.console_reads = 0;
        const int16_t got = gr_text_getkey(&t, c.mode);
        // Key words such as 8500h are negative as int16_t, so they are compared as unsigned
        // patterns; -1 is checked apart because it means no key.
        if (c.expect == -1)
            EXPECT_EQ(got, -1);
        else
            EXPECT_EQ(static_cast<uint16_t>(got), c.expect);
        EXPECT_EQ(keys.console_reads, c.reads);
        // A poll asks the service just once; a waiting key is taken out by console reads and not
        // by a second service call.
        ASSERT_EQ(keys.calls.size(), 1u);
        EXPECT_EQ(keys.calls[0], c.ax_in);
    }
}

}  // namespace
