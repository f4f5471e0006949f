// tool_parse: the argument set of a front-end's command line, sorted by the
// host's convention: "-" and the words that begin with "/" are parameters,
// "--" ends the options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "args.h"
#include "support/alloc_counter.h"
#include "tool_files.h"

namespace {

struct parse_case {
    std::vector<const char*> argv;
    std::vector<std::string> params;
    std::vector<std::string> options;  // as stored
};

std::vector<std::string> params_of(arg_set* set)
{
    std::vector<std::string> v;
    for (int16_t n = 1; n <= args_count(set); ++n)
        v.emplace_back(args_param(set, n));
    return v;
}

std::vector<std::string> options_of(arg_set* set)
{
    std::vector<std::string> v;
    for (int16_t i = 0; i < args_option_count(set); ++i)
        v.emplace_back(args_option(set, i));
    return v;
}

TEST(tool_parse, SortsWordsByTheHostsConvention)
{
    const parse_case cases[] = {
        {{"p", "-", "out"}, {"-", "out"}, {}},
        {{"p", "in", "-"}, {"in", "-"}, {}},
        {{"p", "-r", "-", "-scale:2", "-"}, {"-", "-"}, {"r", "scale:2"}},
        // A word typed empty stays empty, beside a "-".
        {{"p", "", "-", ""}, {"", "-", ""}, {}},
        // "/" alone and any word that begins with "/" are paths; "-:" and
        // "---" stay options.
        {{"p", "/", "/x", "//", "-:", "---", "-a/b"}, {"/", "/x", "//"}, {":", "--", "a/b"}},
        // The first "--" is dropped and ends the options: every word after it
        // is a parameter, a second "--" too.
        {{"p", "-a", "--", "-r", "--", "-", "/x"}, {"-r", "--", "-", "/x"}, {"a"}},
        {{"p", "in", "out", "--"}, {"in", "out"}, {}},
        {{"C:\\BIN\\P.EXE"}, {}, {}},
    };
    for (const parse_case& c : cases) {
        arg_set* set = tool_parse(static_cast<int16_t>(c.argv.size()), c.argv.data());
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(params_of(set), c.params) << c.argv.size();
        EXPECT_EQ(options_of(set), c.options) << c.argv.size();
        EXPECT_STREQ(args_progname(set), c.argv[0][0] == 'p' ? "p" : "P.EXE");
        args_free(set);
    }
}

// Out of memory at any request, args_parse's or its own: null, and nothing
// left allocated.
TEST(tool_parse, EveryFailedAllocationReturnsNullAndLeavesNothing)
{
    const std::vector<const char*> argv = {"p", "-r", "-", "x", "--", "-q"};
    int total;
    {
        alloc_counter counter;
        arg_set* set = tool_parse(static_cast<int16_t>(argv.size()), argv.data());
        ASSERT_NE(set, nullptr);
        total = counter.requests();
        args_free(set);
        EXPECT_EQ(counter.live(), 0);
    }
    ASSERT_GT(total, 0);
    for (int fail = 1; fail <= total; ++fail) {
        alloc_counter counter(fail);
        arg_set* set = tool_parse(static_cast<int16_t>(argv.size()), argv.data());
        EXPECT_EQ(set, nullptr) << "failing request " << fail;
        EXPECT_EQ(counter.live(), 0) << "failing request " << fail;
    }
}

}  // namespace
