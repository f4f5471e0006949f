// vexascreen text: words onto the screen in the font's glyphs, checked
// against the glyph bits of the font file itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "screen_fixture.h"

namespace {

std::string font_path()
{
    // A variable set to the empty string counts as unset, so the default path is used then too.
    const char* env = std::getenv("VEXA_FONT");
    return env != nullptr && *env != '\0' ? env : "/usr/share/unifont/unifont_jp.hex";
}

// The dots of one character from the hex font: rows of 8 or 16 dots.
std::vector<std::vector<bool>> glyph(unsigned codepoint)
{
    char key[16];
    // The key is at least four hex digits in capitals and a colon: 0x41 gives "0041:". The colon
    // ends the number, so a longer code with the same first digits does not match.
    std::snprintf(key, sizeof key, "%04X:", codepoint);
    std::ifstream in(font_path());
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0)
            continue;
        // Skips four digits and the colon, which holds for codes up to FFFF.
        std::string hex = line.substr(5);
        // Sixteen rows at four dots a digit: 32 digits make rows of 8 dots, 64 digits rows of 16.
        std::size_t width = hex.size() == 32 ? 8 : 16;
        std::vector<std::vector<bool>> rows(16, std::vector<bool>(width));
        for (std::size_t r = 0; r < 16; ++r) {
            // Each row takes width / 4 digits, so row 3 of a 16-dot glyph starts at digit 12. The
            // highest bit is the leftmost dot: at width 8, column 0 is bit 7.
            unsigned long bits = std::stoul(hex.substr(r * width / 4, width / 4), nullptr, 16);
            for (std::size_t c = 0; c < width; ++c)
                rows[r][c] = (bits >> (width - 1 - c)) & 1;
        }
        return rows;
    }
    // This failure is what fails the test: with no rows returned, expect_cell has nothing to
    // compare.
    ADD_FAILURE() << "no glyph for " << key << " in " << font_path();
    return {};
}

// Checks the cell of a character at (x, y): level 3 on its dots, 0 around them.
void expect_cell(const test_screen& screen, int x, int y, unsigned codepoint)
{
    auto rows = glyph(codepoint);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            ASSERT_EQ(screen.level(x + static_cast<int>(c), y + static_cast<int>(r)), rows[r][c] ? 3 : 0)
                << "U+" << std::hex << codepoint << " row " << std::dec << r << " column " << c;
}

TEST(vexascreen_text, WordsAreDrawnInTheFontsGlyphsJoinedByBlanks)
{
    test_screen screen;
    // Fills the screen with level 1, which no drawn dot has (they are 0 or 3), so even the blank's
    // cell must really be written.
    std::memset(screen.mem(), 0x55, 65536);
    run_result r = screen.run({"text", "8", "16", "A", "\xe3\x81\x82"});  // "A", U+3042
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    expect_cell(screen, 8, 16, 0x41);
    // The two arguments are joined by a blank 8 dots wide at 16, after the 8 dots of "A"; the
    // 16-dot character then covers 24 to 39, hence the bound of 40 below.
    expect_cell(screen, 16, 16, 0x20);
    expect_cell(screen, 24, 16, 0x3042);
    // Only the three cells changed.
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (y < 16 || y >= 32 || x < 8 || x >= 40) {
                ASSERT_EQ(screen.level(x, y), 1) << x << "," << y;
            }
        }
    }
}

TEST(vexascreen_text, ShiftJisBytesWithTheOptionSjis)
{
    test_screen screen;
    run_result r = screen.run({"text", "0", "0", "\x82\xa0", "-sjis"});
    ASSERT_EQ(r.status, 0) << r.err;
    expect_cell(screen, 0, 0, 0x3042);
}

TEST(vexascreen_text, RefusedTextsLeaveTheScreenAsItWas)
{
    struct {
        std::vector<std::string> args;
        // 1 for wrong arguments, 2 for text that cannot be converted.
        int status;
    } cases[] = {
        {{"text", "0", "0"}, 1},
        {{"text", "640", "0", "A"}, 1},
        {{"text", "0", "240", "A"}, 1},
        {{"text", "x", "0", "A"}, 1},
        {{"text", "0", "0", "A", "-bold"}, 1},
        {{"text", "0", "0", "A\xff"}, 2},            // not UTF-8
        {{"text", "0", "0", "\xf0\x9f\x98\x80"}, 2},  // no Shift JIS code
    };
    for (const auto& c : cases) {
        // A fresh screen for each case, so that a change made by one cannot show up in the next.
        test_screen screen;
        std::memset(screen.mem(), 0x55, 65536);
        std::string before = read_file(screen.path());
        std::vector<std::string> argv = {"vexascreen"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        run_result r = run_program(vexascreen_path(), argv, screen.env());
        EXPECT_EQ(r.status, c.status) << c.args.back();
        EXPECT_NE(r.err, "") << c.args.back();
        EXPECT_EQ(read_file(screen.path()), before) << c.args.back();
    }
}

}  // namespace
