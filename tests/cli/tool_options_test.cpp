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
    static const char* const SIZES[] = {"48x48", "32x32", "64x24", nullptr};
    std::vector<const char*> argv = {"prog"};
    argv.insert(argv.end(), words.begin(), words.end());
    arg_set* args = args_parse_host(static_cast<int16_t>(argv.size()), argv.data());
    EXPECT_NE(args, nullptr);
    outcome o;
    const tool_option table[] = {
        tool_number("scale", 1, 8, &o.scale),
        tool_flag("r", &o.reverse),
        tool_choice("size", SIZES, &o.size, "48x48, 32x32 or 64x24"),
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

}  // namespace
