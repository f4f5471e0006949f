// A front-end's options read by its table: every option given must be the
// table's, each occurrence is checked, the last one counts, and a fault is
// one line that quotes the word as typed or says what the option takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "args.h"
#include "support/capture.h"
#include "tool_options.h"

namespace {

// What the table below read, or the line it said.
struct outcome {
    bool ok = false;
    int scale = 1;
    bool reverse = false;
    int size = -1;
    std::string err;
};

outcome read_line(const std::vector<const char*>& words)
{
    std::vector<const char*> argv = {"prog"};
    argv.insert(argv.end(), words.begin(), words.end());
    arg_set* args = args_parse_host(static_cast<int16_t>(argv.size()), argv.data());
    EXPECT_NE(args, nullptr);
    outcome o;
    const tool_option table[] = {
        tool_number("scale", 1, 8, &o.scale),
        tool_flag("r", &o.reverse),
        tool_choice("size", {"48x48", "32x32", "64x24"}, &o.size),
    };
    stream_capture err(PLAT_STDERR);
    o.ok = tool_read_options(args, table, "who");
    o.err = err.text();
    args_free(args);
    return o;
}

TEST(tool_read_options, TheLastOccurrenceCounts)
{
    struct read_case {
        std::vector<const char*> words;
        int scale;
        bool reverse;
        int size;
    };
    const read_case cases[] = {
        {{}, 1, false, -1},
        {{"-scale:2"}, 2, false, -1},
        {{"-scale:2", "in", "-scale=3"}, 3, false, -1},
        {{"-scale:8", "-scale:1"}, 1, false, -1},
        {{"-r", "-r"}, 1, true, -1},
        {{"-size:32x32", "-size=64x24", "-r"}, 1, true, 2},
        {{"-size:64x24", "-size:48x48"}, 1, false, 0},
    };
    for (const read_case& c : cases) {
        const outcome o = read_line(c.words);
        const std::string line = c.words.empty() ? "(none)" : c.words.back();
        EXPECT_TRUE(o.ok) << line;
        EXPECT_EQ(o.err, "") << line;
        EXPECT_EQ(o.scale, c.scale) << line;
        EXPECT_EQ(o.reverse, c.reverse) << line;
        EXPECT_EQ(o.size, c.size) << line;
    }
}

// Every occurrence is checked, first or last; the first fault is named: an
// unknown option before any value, then the table's order.
TEST(tool_read_options, EveryOccurrenceIsCheckedAndTheFirstFaultNamed)
{
    const std::string scale = "who: -scale takes a whole number from 1 to 8, as in -scale:1\r\n";
    const std::string size = "who: -size takes 48x48, 32x32 or 64x24\r\n";
    struct fault_case {
        std::vector<const char*> words;
        std::string err;
    };
    const fault_case cases[] = {
        {{"-scale:2", "-scale:0"}, scale},
        {{"-scale:0", "-scale:2"}, scale},
        {{"-scale:2", "-scale:99"}, scale},
        {{"-scale"}, scale},
        {{"-scale:"}, scale},
        {{"-r", "-r:1"}, "who: -r takes no value\r\n"},
        {{"-size:48x48", "-size:49x48"}, size},
        {{"-size"}, size},
        {{"-size:48X48"}, size},
        // Unknown: the word as typed.
        {{"--size=32x32"}, "who: unknown option --size=32x32\r\n"},
        {{"-bogus"}, "who: unknown option -bogus\r\n"},
        {{"-scalex:2"}, "who: unknown option -scalex:2\r\n"},
        {{"-:x"}, "who: unknown option -:x\r\n"},
        {{"-R"}, "who: unknown option -R\r\n"},
        {{"-r:1", "-scale:0", "-bogus", "-other"}, "who: unknown option -bogus\r\n"},
        {{"-size:1", "-r:1", "-scale:0"}, scale},
    };
    for (const fault_case& c : cases) {
        const outcome o = read_line(c.words);
        EXPECT_FALSE(o.ok) << c.words.back();
        EXPECT_EQ(o.err, c.err) << c.words.back();
    }
}

// Words after "--", "-" and paths are no options at all.
TEST(tool_read_options, ParametersAreNotLookedAt)
{
    const outcome o = read_line({"-", "/scale:0", "--", "-bogus", "-scale:0"});
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.scale, 1);
}

// The checks go by rank, then by the table's order: of two bad options the
// one checked first is named, wherever each stands in the table or on the
// line.
TEST(tool_read_options, ChecksGoByRankThenByTheTable)
{
    int a = 0, b = 0, c = 0;
    const tool_option table[] = {
        tool_number("a", 1, 2, &a),
        tool_number("b", 1, 2, &b).checked_at(-1),
        tool_number("c", 1, 2, &c).checked_at(1),
    };
    const char* const argv[] = {"prog", "-c:9", "-a:9", "-b:9"};
    struct order_case {
        int16_t words;  // of argv
        const char* named;
    };
    for (const order_case& o : {order_case{4, "b"}, order_case{3, "a"}, order_case{2, "c"}}) {
        arg_set* args = args_parse_host(o.words, argv);
        ASSERT_NE(args, nullptr);
        stream_capture err(PLAT_STDERR);
        EXPECT_FALSE(tool_read_options(args, table, "who"));
        EXPECT_EQ(err.text(), std::string("who: -") + o.named + " takes a whole number from 1 to 2, as in -" +
                                  o.named + ":1\r\n");
        args_free(args);
    }
}

// The usage line's parts: by rank, then in the table's order, an empty part
// left out; the help lines in the table's order whatever the ranks.
TEST(tool_usage_parts, GoByRankThenByTheTable)
{
    bool on = false;
    const tool_option table[] = {
        tool_flag("a", &on, "[-a | -b]", "  -a\n"),
        tool_flag("b", &on, "", "  -b\n").shown_at(-1),
        tool_flag("c", &on, "[-c]", "  -c\n").shown_at(1),
        tool_flag("d", &on, "[-d]", "  -d\n").checked_at(-1),
        tool_flag("e", &on, "[-e]", "").shown_at(-1),
    };
    EXPECT_EQ(tool_usage_parts(table), "[-e] [-a | -b] [-d] [-c]");
    EXPECT_EQ(tool_help_lines(table), "  -a\n  -b\n  -c\n  -d\n");
    EXPECT_EQ(tool_usage_parts({}), "");
}

TEST(tool_word_list, JoinsAsAListIsWritten)
{
    struct list_case {
        std::vector<std::string> words;
        std::string list, joined;
    };
    const list_case cases[] = {
        {{}, "", ""},
        {{"a"}, "a", "a"},
        {{"a", "b"}, "a or b", "a|b"},
        {{"fs", "atkinson", "ordered", "none"}, "fs, atkinson, ordered or none", "fs|atkinson|ordered|none"},
    };
    for (const list_case& c : cases) {
        EXPECT_EQ(tool_word_list(c.words), c.list);
        EXPECT_EQ(tool_word_join(c.words, "|"), c.joined);
    }
    EXPECT_EQ(tool_size_words(), (std::vector<std::string>{"48x48", "32x32", "64x24"}));
}

// A choice takes its own words, and says so.
TEST(tool_choice, TakesItsWordsAndNamesThem)
{
    int index = -1;
    const tool_option levels = tool_choice("levels", {"grey", "rank"}, &index);
    EXPECT_EQ(levels.takes, "grey or rank");
    EXPECT_TRUE(levels.read("rank"));
    EXPECT_EQ(index, 1);
    for (const char* bad : {"", "Rank", "grey ", "gre"})
        EXPECT_FALSE(levels.read(bad)) << bad;
    EXPECT_FALSE(levels.read(nullptr));
    EXPECT_EQ(index, 1);
}

}  // namespace
