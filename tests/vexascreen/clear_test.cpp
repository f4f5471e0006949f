// vexascreen clear: fills exactly the visible area, and only when asked
// properly.
#include <gtest/gtest.h>

#include "screen_fixture.h"

namespace {

// Every byte of the screen different from its neighbours, so that a stray
// store shows.
void fill_pattern(uint8_t* mem)
{
    // Along a row the value grows by 7, modulo 256, and from one row to the next by 1: byte 0
    // holds 3, byte 1 holds 10 and byte 256 holds 4.
    for (int i = 0; i < 65536; ++i)
        mem[i] = static_cast<uint8_t>(i * 7 + i / 256 + 3);
}

// A row takes 256 bytes, of which the first 160 show, so offset 159 is visible, 160 is not, and
// 256, the start of row 1, is again.
bool visible(int offset) { return offset / 256 < 240 && offset % 256 < 160; }

class clear_level : public ::testing::TestWithParam<int> {};

TEST_P(clear_level, FillsBytes0To159OfRows0To239AndNothingElse)
{
    test_screen screen;
    fill_pattern(screen.mem());
    const std::string before = read_file(screen.path());
    const int level = GetParam();

    run_result r = screen.run({"clear", std::to_string(level)});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    const std::string after = read_file(screen.path());
    ASSERT_EQ(after.size(), 65536u);
    int wrong = 0;
    for (int i = 0; i < 65536; ++i) {
        // The level fills all four bit pairs of a byte: 0x55 * 2 is 0xAA, or 10 10 10 10. Outside
        // the visible area the earlier pattern must survive.
        auto want = visible(i) ? static_cast<char>(0x55 * level) : before[i];
        // Each wrong byte is counted, but only the first five are reported.
        if (after[i] != want && ++wrong <= 5)
            ADD_FAILURE() << "byte " << i << " (row " << i / 256 << ", " << i % 256 << ") is "
                          << int(static_cast<uint8_t>(after[i]));
    }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(levels, clear_level, ::testing::Values(0, 1, 2, 3));

class clear_refused : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(clear_refused, WithUsageAndTheScreenUnchanged)
{
    test_screen screen;
    fill_pattern(screen.mem());
    const std::string before = read_file(screen.path());
    std::vector<std::string> argv{"vexascreen", "clear"};
    argv.insert(argv.end(), GetParam().begin(), GetParam().end());
    run_result r = run_program(vexascreen_path(), argv, screen.env());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(screen.path()), before);
}

// No level, numbers outside 0 to 3, words that are not whole numbers, an empty word, two levels,
// and a good level followed by an option that clear refuses.
INSTANTIATE_TEST_SUITE_P(cases, clear_refused,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"4"},
                                           std::vector<std::string>{"255"}, std::vector<std::string>{"-1"},
                                           std::vector<std::string>{"x"}, std::vector<std::string>{"2x"},
                                           std::vector<std::string>{""}, std::vector<std::string>{"1", "2"},
                                           std::vector<std::string>{"1", "-tall"}));

TEST(clear_missing, MakesTheScreenAndFillsIt)
{
    temp_dir dir;
    const std::string path = dir.file("state/vexa/screen");
    run_result r = run_program(vexascreen_path(), {"vexascreen", "clear", "3"}, {{"VEXA_SCREEN", path}});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string after = read_file(path);
    ASSERT_EQ(after.size(), 65536u);
    // Level 3 gives 0x55 * 3 = 0xFF in the visible area, and the rest of the new file must be
    // zero.
    for (int i = 0; i < 65536; ++i)
        ASSERT_EQ(after[i], visible(i) ? '\xff' : '\0') << "byte " << i;
}

}  // namespace
