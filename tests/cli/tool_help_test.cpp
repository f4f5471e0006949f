// A front-end's help put together: the entries of a list laid out beside
// their heads, and text wrapped to a width.
#include <gtest/gtest.h>

#include <string>

#include "tool_help.h"

namespace {

TEST(tool_wrap, BreaksAtTheLastBlankThatKeepsTheLineWithinTheWidth)
{
    struct wrap_case {
        const char* text;
        std::size_t width;
        const char* wrapped;
    };
    const wrap_case cases[] = {
        {"", 5, ""},
        {"abc", 5, "abc"},
        {"aaa bbb", 7, "aaa bbb"},          // exactly the width
        {"aaa bbb", 6, "aaa\nbbb"},         // one past it
        {"a b c d e", 3, "a b\nc d\ne"},
        {"aaaaaaa b", 4, "aaaaaaa\nb"},     // a longer word stands alone
        {"b aaaaaaa c", 4, "b\naaaaaaa\nc"},
        {"a  b", 10, "a  b"},               // blanks kept where no line ends
        {"fs (Floyd-Steinberg, the default), atkinson, ordered (8 x 8 Bayer matrix) or none (the nearest level)", 63,
         "fs (Floyd-Steinberg, the default), atkinson, ordered (8 x 8\nBayer matrix) or none (the nearest level)"},
    };
    for (const wrap_case& c : cases)
        EXPECT_EQ(tool_wrap(c.text, c.width), c.wrapped) << '"' << c.text << "\" at " << c.width;
}

TEST(tool_help_column, PadsTheHeadOrGivesItALineOfItsOwn)
{
    struct column_case {
        const char* head;
        const char* text;
        const char* entry;
    };
    const column_case cases[] = {
        {"  -r", "reversed", "  -r    reversed\n"},
        {"  -abcd", "x", "  -abcd x\n"},                   // one column short of it
        {"  -abcde", "x", "  -abcde\n        x\n"},        // reaching it
        {"  -abcdefgh", "x", "  -abcdefgh\n        x\n"},  // past it
        {"  -r", "one\ntwo", "  -r    one\n        two\n"},
        {"  -r", "", "  -r    \n"},
    };
    for (const column_case& c : cases)
        EXPECT_EQ(tool_help_column(c.head, 8, c.text), c.entry) << c.head;
}

TEST(tool_help_text, HoldsTheOptionsAndTheEntriesOfHelpAndVersionInPlace)
{
    bool on = false;
    const tool_option table[] = {tool_flag("r", &on, "[-r]", "  -r           reversed\n")};
    EXPECT_EQ(tool_help_text("before\n", table, "after\n"),
              "before\n"
              "  -r           reversed\n"
              "  --help       this text\n"
              "  --version    the version\n"
              "after\n");
}

}  // namespace
