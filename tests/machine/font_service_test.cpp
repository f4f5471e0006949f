// The host's font service with the real font: glyphs drawn by gr_puts
// against the bits of the font file, read here on their own; refusals; a
// font file of the user's choice, and one that cannot be used.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bios.h"
#include "dos_out.h"
#include "font_service.h"
#include "host_font.h"
#include "gr.h"
#include "support/capture.h"
#include "support/tempdir.h"

namespace {

struct hex_glyph {
    int width = 0;
    std::vector<uint8_t> rows;   // 16 rows of width / 8 bytes
};

// Reads the glyph of one character straight from a hex font file.
hex_glyph file_glyph(const std::string& path, uint32_t ch)
{
    char key[16];
    std::snprintf(key, sizeof key, "%04X:", static_cast<unsigned>(ch));
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, std::strlen(key), key) != 0)
            continue;
        const std::string hex = line.substr(std::strlen(key));
        hex_glyph g;
        g.width = static_cast<int>(hex.size()) / 4;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            g.rows.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        return g;
    }
    return {};
}

std::string font_path()
{
    const char* env = std::getenv("VEXA_FONT");
    return env != nullptr && *env != '\0' ? env : host_font_default();
}

// The screen bytes that a glyph of `width` dots a row should leave from
// (x, y) on: every dot level 3, every other pixel level 0, pixel by pixel.
std::map<int, uint8_t> expected_bytes(const hex_glyph& g, int cell_width, int x, int y,
                                      int dot_shift = 0)
{
    std::map<int, uint8_t> bytes;
    const int per_row = g.width / 8;
    for (int r = 0; r < 16; ++r) {
        for (int px = 0; px < cell_width; ++px) {
            const int d = px - dot_shift;
            bool dot = false;
            if (d >= 0 && d < g.width)
                dot = g.rows[static_cast<size_t>(r * per_row + d / 8)] & (0x80 >> (d % 8));
            const int sx = x + px;
            const int offset = (y + r) * GR_PITCH + sx / 4;
            bytes[offset] |= static_cast<uint8_t>((dot ? 3 : 0) << (2 * (sx % 4)));
        }
    }
    return bytes;
}

// A font service of the test's own, and a text instance that asks it, in one
// far-address table and onto a screen of the test's own.
class real_font : public ::testing::Test {
protected:
    std::vector<uint8_t> screen = std::vector<uint8_t>(GR_WINDOW_BYTES, 0x55);
    gr_screen target = {screen.data()};
    plat_far_table far;
    plat_font font;
    gr_text t;

    static void font_request(void* user, plat_regs* r) { plat_font_request(static_cast<plat_font*>(user), r); }
    static void no_keys(void*, plat_regs*) { ADD_FAILURE() << "the keyboard service was called"; }
    static int16_t no_console(void*)
    {
        ADD_FAILURE() << "the console was read";
        return -1;
    }

    void SetUp() override
    {
        plat_far_table_init(&far);
        const plat_font_desc font_desc = {nullptr, &far};
        plat_font_init(&font, &font_desc);
        const gr_text_desc text_desc = {font_request, no_keys, no_console, &font, &far, &target};
        gr_text_init(&t, &text_desc);
    }
    void TearDown() override { plat_font_discard(&font); }

    void expect_drawn(const std::map<int, uint8_t>& want)
    {
        for (const auto& [offset, value] : want)
            EXPECT_EQ(screen[static_cast<size_t>(offset)], value) << "offset " << offset;
        // Nothing else changed.
        size_t changed = 0;
        for (size_t i = 0; i < screen.size(); ++i)
            changed += screen[i] != 0x55 && want.count(static_cast<int>(i)) == 0;
        EXPECT_EQ(changed, 0u);
    }
};

TEST_F(real_font, puts_draws_the_glyph_bits_of_the_font_file)
{
    struct glyph_case {
        const char* text;
        uint32_t ch;
        int cell;
        int x, y;
    };
    const glyph_case cases[] = {
        {"A", 0x0041, 8, 0, 0},
        {"\x82\xA0", 0x3042, 16, 0, 0},   // HIRAGANA LETTER A
        {"\xB1", 0xFF71, 8, 20, 7},       // HALFWIDTH KATAKANA LETTER A
        {"\x88\x9F", 0x4E9C, 16, 100, 50},
        {"~", 0x007E, 8, 4, 1},           // CP932 keeps ASCII at 7Eh and 5Ch
    };
    ASSERT_EQ(gr_text_font_init(&t, 8, 16), 1);
    for (const glyph_case& c : cases) {
        SCOPED_TRACE(c.ch);
        const hex_glyph g = file_glyph(font_path(), c.ch);
        ASSERT_EQ(g.width, c.cell) << "the font file lacks the glyph";
        std::fill(screen.begin(), screen.end(), 0x55);
        gr_text_puts(&t, static_cast<uint16_t>(c.x), static_cast<int16_t>(c.y), c.text);
        expect_drawn(expected_bytes(g, c.cell, c.x, c.y));
    }
}

TEST_F(real_font, a_narrow_glyph_of_a_double_byte_code_sits_in_the_middle_of_its_cell)
{
    const hex_glyph g = file_glyph(font_path(), 0x00A7);   // SECTION SIGN, 81h 98h
    ASSERT_EQ(g.width, 8);
    ASSERT_EQ(gr_text_font_init(&t, 8, 16), 1);
    gr_text_puts(&t, 0, 0, "\x81\x98");
    expect_drawn(expected_bytes(g, 16, 0, 0, 4));
}

TEST_F(real_font, codes_without_a_glyph_read_as_blank)
{
    ASSERT_EQ(gr_text_font_init(&t, 8, 16), 1);
    // 80h and A0h have no character; 01h has no glyph 8 dots wide; 8540h is
    // an empty row of the table; FFh and FF41h have no character either.
    for (uint16_t code : {0x80, 0xA0, 0x01, 0x8540, 0xFF, 0xFF41}) {
        SCOPED_TRACE(code);
        std::fill(t.glyph_buf, t.glyph_buf + GR_GLYPH_BYTES, 0xEE);
        gr_text_read_glyph(&t, code);
        const int n = code < 0xFF ? 16 : 32;
        EXPECT_EQ(std::count(t.glyph_buf, t.glyph_buf + n, 0), n);
    }
}

TEST_F(real_font, service_holds_only_8x16_single_and_16x16_double_byte_glyphs)
{
    struct request {
        uint16_t ax, bx, dx;
        bool served;
    };
    const request cases[] = {
        {0x5000, 0x0000, 0x0810, true},  {0x5000, 0x0100, 0x1010, true},
        {0x5000, 0x0000, 0x080E, false}, {0x5000, 0x0100, 0x1018, false},
        {0x5000, 0x0000, 0x1010, false}, {0x5000, 0x0100, 0x0810, false},
        {0x5000, 0x0001, 0x0810, false}, {0x5000, 0x0200, 0x1010, false},
        {0x5001, 0x0000, 0x0810, false}, {0x4F00, 0x0100, 0x1010, false},
    };
    for (const request& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.ax << " " << c.bx << " " << c.dx);
        plat_regs r = {};
        r.ax = c.ax;
        r.bx = c.bx;
        r.dx = c.dx;
        r.cx = 0x4321;
        plat_font_request(&font, &r);
        EXPECT_EQ(plat_hi(r.ax) == 0, c.served);
        EXPECT_EQ((r.flags & PLAT_FLAG_CARRY) == 0, c.served);
        EXPECT_EQ(r.cx, 0x4321);
        EXPECT_EQ(r.dx, c.dx);
        if (!c.served)
            continue;
        // What the service handed out is a routine that fills a buffer.
        uint8_t buf[GR_GLYPH_BYTES] = {};
        const plat_far at = plat_far_table_data(&far, buf, sizeof buf);
        plat_regs g = {};
        g.cx = c.bx == 0 ? 0x41 : 0x82A0;
        g.dx = 0x1357;
        g.di = 0x2468;
        g.bp = 0x3579;
        g.es = g.ds = plat_far_seg(at);
        g.si = plat_far_off(at);
        EXPECT_EQ(plat_far_table_call(&far, plat_far_of(r.es, r.bx), &g), 1);
        EXPECT_NE(std::count(buf, buf + sizeof buf, 0), static_cast<long>(sizeof buf));
        EXPECT_EQ(g.cx, c.bx == 0 ? 0x41 : 0x82A0);
        EXPECT_EQ(g.dx, 0x1357);
        EXPECT_EQ(g.di, 0x2468);
        EXPECT_EQ(g.bp, 0x3579);
        EXPECT_EQ(g.ds, plat_far_seg(at));
    }
}

class chosen_font : public real_font {
protected:
    temp_dir dir;
    std::string saved_env;
    bool had_env = false;

    void SetUp() override
    {
        real_font::SetUp();
        if (const char* env = std::getenv("VEXA_FONT")) {
            had_env = true;
            saved_env = env;
        }
    }
    void TearDown() override
    {
        if (had_env)
            setenv("VEXA_FONT", saved_env.c_str(), 1);
        else
            unsetenv("VEXA_FONT");
        real_font::TearDown();
    }
};

TEST_F(chosen_font, vexa_font_names_the_font_file)
{
    const std::string path = dir.file("tiny.hex");
    // An "A" of stripes, and a hiragana "a" of a bar at the top and the bottom; CR LF line
    // ends, a glyph beyond the first plane and a blank line are fine.
    write_file(path,
               "0041:FF00FF00FF00FF00FF00FF00FF00FF00\r\n"
               "\n"
               "1F600:00000000000000000000000000000000\n"
               "3042:FFFF" + std::string(4 * 14, '0') + "FFFF\n");
    setenv("VEXA_FONT", path.c_str(), 1);
    EXPECT_STREQ(plat_font_file(&font), path.c_str());
    ASSERT_EQ(gr_text_font_init(&t, 8, 16), 1);
    gr_text_puts(&t, 0, 0, "A\x82\xA0" "B");
    expect_drawn([&] {
        auto want = expected_bytes(file_glyph(path, 0x41), 8, 0, 0);
        for (const auto& [k, v] : expected_bytes(file_glyph(path, 0x3042), 16, 8, 0))
            want[k] = v;
        for (const auto& [k, v] : expected_bytes(hex_glyph{8, std::vector<uint8_t>(16, 0)}, 8, 24, 0))
            want[k] = v;   // "B" is not in this font: a blank cell
        return want;
    }());
}

TEST_F(chosen_font, a_font_file_that_cannot_be_used_is_refused_with_one_message)
{
    struct bad_font {
        const char* name;
        const char* contents;   // null: no such file
        const char* message;
    };
    const bad_font cases[] = {
        {"missing.hex", nullptr, "cannot read font "},
        {"words.hex", "0041:FF00FF00FF00FF00FF00FF00FF00FF00\nnot a glyph\n", "line 2 is not a glyph line"},
        {"short.hex", "0041:FF00\n", "line 1 is not a glyph line"},
        {"odd.hex", "0041:FF00FF00FF00FF00FF00FF00FF00FF0G\n", "line 1 is not a glyph line"},
        {"nocode.hex", ":FF00FF00FF00FF00FF00FF00FF00FF00\n", "line 1 is not a glyph line"},
        {"empty.hex", "", "holds no glyphs"},
    };
    for (const bad_font& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        if (c.contents != nullptr)
            write_file(path, c.contents);
        setenv("VEXA_FONT", path.c_str(), 1);
        plat_font_discard(&font);
        t.double_reader = t.single_reader = 0x12345678;
        stream_capture err(PLAT_STDERR);
        EXPECT_EQ(gr_text_font_init(&t, 8, 16), 0);
        EXPECT_EQ(t.double_reader, 0u);
        EXPECT_EQ(t.single_reader, 0u);
        const std::string text = err.text();
        EXPECT_NE(text.find(path), std::string::npos) << text;
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
}

}  // namespace
