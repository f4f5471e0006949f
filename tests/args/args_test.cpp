/*
 * Checks how the argument parser sorts words, looks up options, reads numbers, prints a set and
 * uses memory. Most tests build their set through parsed, which parses on construction and frees
 * on destruction, and many walk a table of cases with a label that names the failing one. Two
 * matching rules run through the lookups: the prefix rule lets an option with a value answer
 * longer names, the exact rule does not. Parameters are numbered from 1, options from 0. The
 * memory tests call the parsers directly while an alloc_counter is alive, and release the sets
 * themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "args.h"
#include "support/alloc_counter.h"
#include "support/capture.h"
#include "dos_out.h"

namespace {

// Builds a set from words, argv[0] first.
struct parsed {
    explicit parsed(std::vector<std::string> words) : words_(std::move(words))
    {
        // The pointers lead into the strings of words_, so that vector must not change once argv_
        // is filled. Holding it as a member keeps them valid as long as the set.
        for (const std::string& w : words_)
            argv_.push_back(w.c_str());
        set = args_parse(static_cast<int16_t>(argv_.size()), argv_.data());
    }
    ~parsed()
    {
        // A parse that failed leaves null here, and then there is nothing to free.
        if (set != nullptr)
            args_free(set);
    }
    std::vector<std::string> words_;
    std::vector<const char*> argv_;
    arg_set* set = nullptr;
};

// Parameter 1 is the first after the program name, so with argv[0] alone it is already out of
// range and gives null with length 0. An empty option name finds nothing either when there are no
// options.
TEST(ArgsParse, NoArgumentsGivesEmptyListsAndNoArrays)
{
    parsed p({"C:\\BIN\\PROG.EXE"});
    ASSERT_NE(p.set, nullptr);
    EXPECT_EQ(p.set->param_count, 0);
    EXPECT_EQ(p.set->option_count, 0);
    EXPECT_EQ(p.set->params, nullptr);
    EXPECT_EQ(p.set->options, nullptr);
    EXPECT_EQ(args_count(p.set), 0);
    EXPECT_EQ(args_param(p.set, 1), nullptr);
    EXPECT_EQ(args_param_len(p.set, 1), 0);
    EXPECT_EQ(args_has_option(p.set, "r"), 0);
    EXPECT_EQ(args_has_option(p.set, ""), 0);
    EXPECT_EQ(args_option_value(p.set, "r"), nullptr);
}

// Only a backslash separates: a drive prefix and forward slashes stay in the name, so "x\y/z"
// gives "y/z". A path that ends in a backslash has an empty name, not a null one.
TEST(ArgsParse, ProgramNameIsTheTextAfterTheLastBackslash)
{
    struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\BIN\\PROG.EXE", "PROG.EXE"},
        {"A:PROG.EXE", "A:PROG.EXE"},
        {"", ""},
        {"C:\\BIN\\", ""},
        {"./build/vexadump", "./build/vexadump"},
        {"x\\y/z", "y/z"},
    };
    for (const auto& c : cases) {
        parsed p({c.path});
        ASSERT_NE(p.set, nullptr);
        EXPECT_STREQ(args_progname(p.set), c.name) << c.path;
        EXPECT_EQ(args_progname_len(p.set), static_cast<int16_t>(std::string(c.name).size()));
    }
}

// One leading "-" or "/" is removed and the rest stored, so "--r" becomes "-r", and "-" and "/"
// become empty options. A negative number such as "-10" is therefore an option, while an empty
// word is a parameter.
TEST(ArgsParse, SortsWordsIntoOptionsAndParametersInOrder)
{
    parsed p({"prog", "a", "-r", "b", "/x", "--r", "-10", "-", "/", ""});
    ASSERT_NE(p.set, nullptr);
    ASSERT_EQ(args_count(p.set), 3);
    EXPECT_STREQ(args_param(p.set, 1), "a");
    EXPECT_STREQ(args_param(p.set, 2), "b");
    EXPECT_STREQ(args_param(p.set, 3), "");
    EXPECT_EQ(args_param(p.set, 4), nullptr);
    EXPECT_EQ(args_param_len(p.set, 1), 1);
    EXPECT_EQ(args_param_len(p.set, 4), 0);
    ASSERT_EQ(p.set->option_count, 6);
    const char* expected[] = {"r", "x", "-r", "10", "", ""};
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(p.set->options[i], expected[i]) << i;
}

// The second slash is what makes "/home/me/face.vxa" and "//" parameters; a path with a single
// leading slash, such as "/r", is still an option. The test for further slashes does not apply to
// words that start with "-", so "-a/b" is stored as "a/b".
TEST(ArgsParse, SlashStartsAnOptionOnlyWhenNoFurtherSlashFollows)
{
    parsed p({"prog", "/home/me/face.vxa", "/r", "/:x", "/", "//", "-a/b", "rel/path"});
    ASSERT_NE(p.set, nullptr);
    ASSERT_EQ(args_count(p.set), 3);
    EXPECT_STREQ(args_param(p.set, 1), "/home/me/face.vxa");
    EXPECT_STREQ(args_param(p.set, 2), "//");
    EXPECT_STREQ(args_param(p.set, 3), "rel/path");
    ASSERT_EQ(p.set->option_count, 4);
    EXPECT_STREQ(p.set->options[0], "r");
    EXPECT_STREQ(p.set->options[1], ":x");
    EXPECT_STREQ(p.set->options[2], "");
    EXPECT_STREQ(p.set->options[3], "a/b");
}

// The same words by the two conventions: the host's takes "--" for the end
// of the options and "-" and "/" words for parameters; the machine's keeps
// every one of them an option.
TEST(ArgsParseHost, SortsTheWordsTheMachineTakesForOptionsAsTheHostDoes)
{
    // The second "--" and the "-s" between the two show that the host's rule ends the options
    // once: everything after the first "--" is a parameter, a further "--" included.
    const std::vector<std::string> words = {"prog", "-r", "/x", "-", "--", "-s", "--", "/"};
    std::vector<const char*> argv;
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    // The parsed helper calls args_parse, so the host's set is made by hand and must be released
    // at the end of the test.
    arg_set* host = args_parse_host(static_cast<int16_t>(argv.size()), argv.data());
    parsed machine(words);
    ASSERT_NE(host, nullptr);
    ASSERT_NE(machine.set, nullptr);
    auto params = [](arg_set* set) {
        std::vector<std::string> v;
        for (int16_t n = 1; n <= args_count(set); ++n)
            v.emplace_back(args_param(set, n));
        return v;
    };
    // Options run from 0 to below the count, while the parameters above run from 1 up to and
    // including it.
    auto options = [](arg_set* set) {
        std::vector<std::string> v;
        for (int16_t i = 0; i < args_option_count(set); ++i)
            v.emplace_back(args_option(set, i));
        return v;
    };
    EXPECT_EQ(params(host), (std::vector<std::string>{"/x", "-", "-s", "--", "/"}));
    EXPECT_EQ(options(host), (std::vector<std::string>{"r"}));
    EXPECT_EQ(params(machine.set), (std::vector<std::string>{}));
    EXPECT_EQ(options(machine.set), (std::vector<std::string>{"r", "x", "", "-", "s", "-", ""}));
    args_free(host);
}

// The "--" that ends the options is no copy: every other word is one block,
// as args_parse makes it.
TEST(ArgsParseHost, BlocksAreExactlySizedAndAllReleased)
{
    alloc_counter counter;
    std::vector<const char*> argv = {"P", "-r=5", "--", "-q"};
    arg_set* set = args_parse_host(static_cast<int16_t>(argv.size()), argv.data());
    ASSERT_NE(set, nullptr);
    // In order: "P", "r=5" and "-q", each with its zero byte, one array entry for each list, and
    // the record. The "-q" keeps its dash because it is a parameter here.
    std::vector<std::size_t> want = {2, 4, 3, sizeof(char*), sizeof(char*), sizeof(arg_set)};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(counter.live_sizes(), want);
    args_free(set);
    EXPECT_EQ(counter.live(), 0);
}

// With a separator, an option answers each name that begins with the text before it: "-r=5"
// answers "rx", and "-=5" has an empty name and so answers "anything". Without one, the names must
// be equal. The first option that answers decides, even if it has no value: "-q" before "-=7"
// gives null for "q", while "z" gets "7".
TEST(ArgsLookup, OptionMatchingAndValues)
{
    struct {
        std::vector<std::string> options;
        const char* name;
        int has;
        const char* value;  // null: no value
    } cases[] = {
        {{"-r"}, "r", 1, nullptr},
        {{"/r"}, "r", 1, nullptr},
        {{"-r"}, "R", 0, nullptr},
        {{"--r"}, "r", 0, nullptr},
        {{"--r"}, "-r", 1, nullptr},
        {{"-r=5"}, "r", 1, "5"},
        {{"-r:a=b"}, "r", 1, "a=b"},
        {{"-r="}, "r", 1, ""},
        {{"-r=5"}, "rx", 1, "5"},
        {{"-rx"}, "r", 0, nullptr},
        {{"-rx=5"}, "r", 0, nullptr},
        {{"-r"}, "rx", 0, nullptr},
        {{"-"}, "", 1, nullptr},
        {{"-"}, "r", 0, nullptr},
        {{"-=5"}, "anything", 1, "5"},
        {{"/:x"}, "r", 1, "x"},
        {{"-r=1", "-r=2"}, "r", 1, "1"},
        {{"-q", "-=7"}, "q", 1, nullptr},
        {{"-q", "-=7"}, "z", 1, "7"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words = {"prog"};
        words.insert(words.end(), c.options.begin(), c.options.end());
        parsed p(words);
        ASSERT_NE(p.set, nullptr);
        std::string label = c.options[0] + " / " + c.name;
        EXPECT_EQ(args_has_option(p.set, c.name), c.has) << label;
        const char* v = args_option_value(p.set, c.name);
        // No value and an empty value both have length 0; only the pointer tells them apart, null
        // for "-r" and an empty string for "-r=".
        if (c.value == nullptr) {
            EXPECT_EQ(v, nullptr) << label;
            EXPECT_EQ(args_option_value_len(p.set, c.name), 0) << label;
        } else {
            ASSERT_NE(v, nullptr) << label;
            EXPECT_STREQ(v, c.value) << label;
            EXPECT_EQ(args_option_value_len(p.set, c.name), static_cast<int16_t>(std::string(c.value).size()))
                << label;
        }
    }
}

// The option is stored as "r=5", so its value starts at offset 2. It is no separate block and must
// not be used after args_free.
TEST(ArgsLookup, ValuePointsIntoTheStoredOption)
{
    parsed p({"prog", "-r=5"});
    EXPECT_EQ(args_option_value(p.set, "r"), p.set->options[0] + 2);
    EXPECT_EQ(args_option_index(p.set, "r"), 0);
    EXPECT_EQ(args_option_index(p.set, "q"), -1);
}

// The two rules side by side, on options as stored (without their "-").
TEST(ArgsRules, PrefixAndExactMatch)
{
    // Both rules compare names up to the first separator and respect case. They differ only where
    // the option has a value and a shorter name than the one asked for, as "s:2" has for "scale".
    // Neither skips a dash, so a stored "-r" does not answer "r".
    struct {
        const char* option;
        const char* name;
        int16_t prefix;
        int16_t exact;
    } cases[] = {
        {"r", "r", 1, 1},
        {"r=5", "r", 1, 1},
        {"r:a=b", "r", 1, 1},
        {"r=", "r", 1, 1},
        {"r=5", "rx", 1, 0},        // the machine's rule: a name that begins with the option's
        {"s:2", "scale", 1, 0},
        {"=5", "anything", 1, 0},
        {"=5", "", 1, 1},
        {"r", "rx", 0, 0},          // without a value, only its own name
        {"rx", "r", 0, 0},
        {"rx=5", "r", 0, 0},
        {"scale:2", "s", 0, 0},
        {"R", "r", 0, 0},
        {"", "", 1, 1},
        {"", "r", 0, 0},
        {"-r", "-r", 1, 1},
        {"-r", "r", 0, 0},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.option) + " / " + c.name;
        EXPECT_EQ(args_prefix_match(c.option, c.name), c.prefix) << label;
        EXPECT_EQ(args_exact_match(c.option, c.name), c.exact) << label;
    }
}

// The prefix rule stops at "s:2", position 0, which hides the real "scale" behind it. The exact
// rule passes over it to position 1 and never gets to the second "scale" at 2.
TEST(ArgsRules, TheFirstOptionThatAnswersByTheRuleIsFound)
{
    parsed p({"prog", "-s:2", "-scale:3", "-scale:4", "-r"});
    ASSERT_NE(p.set, nullptr);
    EXPECT_EQ(args_find_option(p.set, "scale", args_prefix_match), 0);
    EXPECT_EQ(args_find_option(p.set, "scale", args_exact_match), 1);
    EXPECT_EQ(args_find_option(p.set, "r", args_exact_match), 3);
    EXPECT_EQ(args_find_option(p.set, "q", args_prefix_match), -1);
    EXPECT_EQ(args_find_option(p.set, "q", args_exact_match), -1);
    EXPECT_STREQ(args_value(p.set->options[1]), "3");
    EXPECT_EQ(args_value(p.set->options[3]), nullptr);
}

// Every function that gives an option's position counts as args_option
// does, from 0: a position found is the option that answered.
TEST(ArgsRules, PositionsAreCountedFromZeroByEveryLookup)
{
    // The parameter "in" between the options takes no position, so "scale:3" is option 1 and "q"
    // option 2.
    parsed p({"prog", "-s:2", "in", "-scale:3", "-q"});
    ASSERT_NE(p.set, nullptr);
    ASSERT_EQ(args_option_count(p.set), 3);
    EXPECT_STREQ(args_option(p.set, 0), "s:2");
    EXPECT_STREQ(args_option(p.set, 2), "q");
    EXPECT_EQ(args_option(p.set, -1), nullptr);
    EXPECT_EQ(args_option(p.set, 3), nullptr);
    EXPECT_STREQ(args_option(p.set, args_find_option(p.set, "scale", args_exact_match)), "scale:3");
    // "sx" is answered by "s:2" through the prefix rule, which args_option_index follows.
    EXPECT_STREQ(args_option(p.set, args_option_index(p.set, "sx")), "s:2");
    static const char* const known[] = {"s", "scale", nullptr};
    EXPECT_STREQ(args_option(p.set, args_unknown_option(p.set, known)), "q");
}

// Name lists end with a null pointer, so a list of null alone makes the first option unknown. The
// result is the option's position, or -1 when each one is known. An empty option name, as in
// "-=2", is not in the list and counts as unknown, although the prefix rule would let it answer
// "scale".
TEST(ArgsKnown, TheFirstUnknownOptionByTheExactRuleIsNamed)
{
    static const char* const names[] = {"scale", "tall", nullptr};
    static const char* const none[] = {nullptr};
    struct {
        std::vector<std::string> options;
        const char* const* names;
        int16_t unknown;
    } cases[] = {
        {{}, names, -1},
        {{}, none, -1},
        {{"-scale:2", "-tall", "/tall=1"}, names, -1},
        {{"-scale:2", "-s:2"}, names, 1},       // known by the machine's rule, not by this one
        {{"-scalex:2", "-q"}, names, 0},
        {{"-tall", "--tall"}, names, 1},
        {{"-"}, names, 0},
        {{"-=2"}, names, 0},
        {{"-r"}, none, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words = {"prog"};
        words.insert(words.end(), c.options.begin(), c.options.end());
        parsed p(words);
        ASSERT_NE(p.set, nullptr);
        EXPECT_EQ(args_unknown_option(p.set, c.names), c.unknown) << ::testing::PrintToString(c.options);
    }
}

// Both limits are inclusive: 3 passes in 0 to 3, and 640 in 8 to 640. Signs, spaces and trailing
// characters are refused, a leading zero is not octal ("08" is 8), and a number too long for an
// int is refused instead of wrapping.
TEST(ArgsNumber, AWholeDecimalNumberInRangeAndNothingElse)
{
    struct {
        const char* text;
        int min;
        int max;
        int16_t ok;
        int value;   // when ok
    } cases[] = {
        {"0", 0, 3, 1, 0},
        {"3", 0, 3, 1, 3},
        {"08", 1, 8, 1, 8},
        {"640", 8, 640, 1, 640},
        {"4", 0, 3, 0, 0},
        {"7", 8, 640, 0, 0},
        {"", 0, 3, 0, 0},
        {nullptr, 0, 3, 0, 0},
        {"+1", 0, 3, 0, 0},
        {"-1", 0, 3, 0, 0},
        {" 1", 0, 3, 0, 0},
        {"1 ", 0, 3, 0, 0},
        {"2x", 0, 3, 0, 0},
        {"99999999999999999999999", 0, 2147483647, 0, 0},
        {"2147483647", 0, 2147483647, 1, 2147483647},
    };
    for (const auto& c : cases) {
        // A value outside the ranges tested, so that a refused text can be seen to leave the
        // variable alone.
        int value = -7;
        const std::string label = c.text == nullptr ? "(null)" : c.text;
        EXPECT_EQ(args_parse_number(c.text, c.min, c.max, &value), c.ok) << label;
        EXPECT_EQ(value, c.ok ? c.value : -7) << label;
    }
}

// An absent option is a success that leaves the variable as it was, so a caller can put its
// default there first. An option that is present must have a valid value: "-scale", "-scale:" and
// a number outside 1 to 8 all give 0. A bad first one fails even when a good one follows.
TEST(ArgsNumber, ANumberOptionIsReadByTheExactRule)
{
    struct {
        std::vector<std::string> options;
        int16_t ok;
        int value;   // -7: left as it was
    } cases[] = {
        {{}, 1, -7},
        {{"-scale:3"}, 1, 3},
        {{"/scale=8"}, 1, 8},
        {{"-scale:2", "-scale:x"}, 1, 2},    // the first one given
        {{"-scale:x", "-scale:2"}, 0, -7},
        {{"-s:3"}, 1, -7},                   // another option, by this rule
        {{"-scalex:3"}, 1, -7},
        {{"-scale"}, 0, -7},
        {{"-scale:"}, 0, -7},
        {{"-scale:0"}, 0, -7},
        {{"-scale:9"}, 0, -7},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words = {"prog"};
        words.insert(words.end(), c.options.begin(), c.options.end());
        parsed p(words);
        ASSERT_NE(p.set, nullptr);
        int value = -7;
        const std::string label = ::testing::PrintToString(c.options);
        EXPECT_EQ(args_number_option(p.set, "scale", 1, 8, &value), c.ok) << label;
        EXPECT_EQ(value, c.value) << label;
    }
}

// The result is the index of the separator, which is also the length of the name before it: 2 for
// "ab:c=d", 0 for "=x". Whichever of the two characters comes first counts.
TEST(ArgsFindSep, FirstColonOrEquals)
{
    EXPECT_EQ(args_find_sep("r"), -1);
    EXPECT_EQ(args_find_sep(""), -1);
    EXPECT_EQ(args_find_sep("r=5"), 1);
    EXPECT_EQ(args_find_sep("ab:c=d"), 2);
    EXPECT_EQ(args_find_sep("ab=c:d"), 2);
    EXPECT_EQ(args_find_sep("=x"), 0);
}

// The listing numbers options from 1, unlike the lookups, so position 0 is printed as "1: r".
TEST(ArgsDump, ListsProgramOptionsAndParametersWithDosLineEnds)
{
    stream_capture out(PLAT_STDOUT);
    {
        parsed p({"C:\\BIN\\PROG.EXE", "-r", "face", "10", "20"});
        args_dump(p.set);
    }
    EXPECT_EQ(out.text(),
              "--- Program ---\r\n    PROG.EXE\r\n--- Option  ---\r\n 1: r\r\n--- Param   ---\r\n"
              " 1: face\r\n 2: 10\r\n 3: 20\r\n");
}

// The set is still alive when the writes are read, so output held back until args_free would fail
// here, as would a listing sent in pieces.
TEST(ArgsDump, IsOneWriteDoneByTheReturn)
{
    stream_capture out(PLAT_STDOUT);
    parsed p({"PROG", "-r", "face"});
    args_dump(p.set);
    ASSERT_EQ(out.writes().size(), 1u);
    EXPECT_EQ(out.writes()[0], "--- Program ---\r\n    PROG\r\n--- Option  ---\r\n 1: r\r\n--- Param   ---\r\n 1: face\r\n");
}

// Both list headings are printed even when nothing stands under them.
TEST(ArgsDump, EmptySetPrintsHeadingsAndNameOnly)
{
    stream_capture out(PLAT_STDOUT);
    {
        parsed p({"PROG"});
        args_dump(p.set);
    }
    EXPECT_EQ(out.text(), "--- Program ---\r\n    PROG\r\n--- Option  ---\r\n--- Param   ---\r\n");
}

TEST(ArgsMemory, BlocksAreExactlySizedAndAllReleased)
{
    alloc_counter counter;
    std::vector<const char*> argv = {"C:\\X\\P.EXE", "-r=5", "abc", "/q", "de"};
    arg_set* set = args_parse(static_cast<int16_t>(argv.size()), argv.data());
    ASSERT_NE(set, nullptr);
    // record + name + 4 copies + 2 arrays, each array grown once per entry
    EXPECT_EQ(counter.live(), 8);
    // Each of the four words costs two requests, its copy and the growth of its array. Growing an
    // array to two entries replaces the block for one, so 10 requests leave 8 blocks.
    EXPECT_EQ(counter.requests(), 2 + 4 * 2);
    // "P.EXE"+NUL, "r=5"+NUL, "abc"+NUL, "q"+NUL, "de"+NUL, two arrays of two
    std::vector<std::size_t> want = {6, 4, 4, 2, 3, 2 * sizeof(char*), 2 * sizeof(char*), sizeof(arg_set)};
    // The lists are compared element by element, so the expected sizes are sorted and can be
    // written above in any order.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(counter.live_sizes(), want);
    args_free(set);
    EXPECT_EQ(counter.live(), 0);
}

// A first run without failures counts the requests, then each one in turn is made to fail. The
// parser must give back whatever it had allocated up to that point, wherever it stops.
TEST(ArgsMemory, EveryFailedAllocationReturnsNullAndLeavesNothing)
{
    std::vector<const char*> argv = {"C:\\X\\P.EXE", "-r=5", "abc", "/q", "de", "-"};
    int total;
    {
        // The block ends this counter before the loop below starts its own.
        alloc_counter counter;
        arg_set* set = args_parse(static_cast<int16_t>(argv.size()), argv.data());
        ASSERT_NE(set, nullptr);
        total = counter.requests();
        args_free(set);
    }
    // Record and name, then two requests for each of five words: 2 + 5 * 2 = 12. Adding a word to
    // argv changes this number.
    ASSERT_EQ(total, 12);
    for (int fail = 1; fail <= total; ++fail) {
        alloc_counter counter(fail);
        arg_set* set = args_parse(static_cast<int16_t>(argv.size()), argv.data());
        EXPECT_EQ(set, nullptr) << "failing request " << fail;
        EXPECT_EQ(counter.live(), 0) << "failing request " << fail;
    }
}

}  // namespace
