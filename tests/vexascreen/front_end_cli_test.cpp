// vexascreen's command line by the host's conventions: --help and --version
// anywhere on the line, before any mode looks at its words or the screen,
// "-" as standard output for the files that png and grab write (and a
// standard output closed at the start refused), "--" ending the options, a
// word that begins with "/" a parameter, and of an option given more than
// once each checked and the last one counting, in every mode.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "screen_fixture.h"
#include "support/help_text.h"
#include "support/random_bytes.h"

namespace {

std::string sh_quote(const std::string& s) { return "'" + s + "'"; }

// vexascreen under /bin/sh, with the screen's environment, its words as the
// shell reads them.
run_result sh_vexascreen(const test_screen& screen, const std::string& words)
{
    return run_program("/bin/sh", {"sh", "-c", sh_quote(vexascreen_path()) + " " + words}, screen.env());
}

// Alone, after a mode, among a mode's bad words, and with no screen to be
// had: the same help on standard output, status 0, and no screen made.
TEST(vexascreen_help, IsDosTextOnStandardOutputWithEveryModeAndOption)
{
    temp_dir dir;
    const std::map<std::string, std::string> no_screen = {{"VEXA_SCREEN", dir.file("none/screen")}, {"DISPLAY", ""}};
    const run_result help = run_program(vexascreen_path(), {"vexascreen", "--help"}, no_screen);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(is_help_text(help.out, "vexascreen",
                             {"show", "png", "term", "clear", "text", "grab", "-zoom:N", "-tall", "-scale:N",
                              "-width:N", "-colour", "-follow", "-sjis", "-r", "--help", "--version"}));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"vexascreen", "show", "--help"},
          std::vector<std::string>{"vexascreen", "png", "-scale:99", "--help"},
          std::vector<std::string>{"vexascreen", "grab", "1", "2", "7x7", "-", "--help"},
          std::vector<std::string>{"vexascreen", "bogus", "--help", "--version"}}) {
        const run_result r = run_program(vexascreen_path(), args, no_screen);
        EXPECT_EQ(r.status, 0) << args[1];
        EXPECT_EQ(r.out, help.out) << args[1];
        EXPECT_EQ(r.err, "") << args[1];
    }
    EXPECT_FALSE(file_exists(dir.file("none")));

    const run_result version = run_program(vexascreen_path(), {"vexascreen", "--version", "--help"}, no_screen);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "vexascreen " VEXA_VERSION "\r\n");
    EXPECT_EQ(version.err, "");
}

// A usage error keeps its usage on standard error, status 1: a word like
// --help is none, and "-" is no mode.
TEST(vexascreen_help, LookalikesAreUsageErrors)
{
    test_screen screen;
    const run_result usage = screen.run({});
    ASSERT_EQ(usage.status, 1);
    ASSERT_EQ(usage.err.rfind("usage: vexascreen MODE ...\r\n", 0), 0u) << usage.err;
    for (const char* word : {"--helps", "-help", "--help=1", "-"}) {
        const run_result r = screen.run({word});
        EXPECT_EQ(r.status, 1) << word;
        EXPECT_EQ(r.out, "") << word;
        EXPECT_EQ(r.err, usage.err) << word;
    }
}

// png - and grab ... - write to standard output the bytes that they write
// to a file, a redirected file or a pipe alike.
TEST(vexascreen_dash, PngAndGrabWriteStandardOutput)
{
    test_screen screen;
    draw_sample();
    std::vector<std::pair<std::string, std::string>> cases = {
        {"grab 100 50 48x48 FILE", "g.vxa"},
        {"grab 639 239 64x24 FILE -r", "g.vxa"},
    };
    if (VEXA_HAVE_PNG) {
        cases.push_back({"png FILE", "p.png"});
        cases.push_back({"png FILE -scale:2 -tall", "p.png"});
    }
    for (const auto& [words, name] : cases) {
        const std::string at = words.substr(0, words.find("FILE"));
        const std::string rest = words.substr(words.find("FILE") + 4);
        std::remove(screen.file(name).c_str());
        run_result r = sh_vexascreen(screen, at + sh_quote(screen.file(name)) + rest);
        ASSERT_EQ(r.status, 0) << words << ": " << r.err;
        const std::string want = read_file(screen.file(name));
        ASSERT_FALSE(want.empty());
        for (const std::string& out : {" > " + sh_quote(screen.file("out")), " | cat > " + sh_quote(screen.file("out"))}) {
            std::remove(screen.file("out").c_str());
            r = sh_vexascreen(screen, at + "-" + rest + out);
            EXPECT_EQ(r.status, 0) << words << out;
            EXPECT_EQ(r.err, "") << words << out;
            EXPECT_EQ(read_file(screen.file("out")), want) << words << out;
        }
        EXPECT_FALSE(file_exists(screen.file("-"))) << words;
    }
}

// A standard output that cannot be written: the message names it, status 2.
TEST(vexascreen_dash, AFailedWriteNamesStandardOutput)
{
    test_screen screen;
    std::vector<std::string> cases = {"grab 0 0 32x32 -"};
    if (VEXA_HAVE_PNG)
        cases.push_back("png -");
    for (const std::string& words : cases) {
        const run_result r = sh_vexascreen(screen, words + " > /dev/full");
        EXPECT_EQ(r.status, 2) << words;
        EXPECT_EQ(r.err, "write error standard output: No space left on device\r\n") << words;
    }
}

// Standard output closed when vexascreen starts: what png, grab, term and
// --help write there goes nowhere, and that is a failure.
TEST(vexascreen_dash, AStandardOutputClosedAtTheStartIsAWriteError)
{
    test_screen screen;
    draw_sample();
    std::vector<std::string> cases = {"grab 0 0 32x32 -", "term", "term -width:20 -colour", "--help", "--version"};
    if (VEXA_HAVE_PNG)
        cases.push_back("png - -scale:2");
    for (const std::string& words : cases) {
        const run_result r = sh_vexascreen(screen, words + " >&-");
        EXPECT_EQ(r.status, 2) << words;
        EXPECT_EQ(r.err, "write error standard output\r\n") << words;
    }
}

// Of an option given twice in any mode, a bad value in either is refused
// with the line that says so and the usage, status 1, and nothing done.
TEST(vexascreen_repeats, EveryOccurrenceIsChecked)
{
    test_screen screen;
    draw_sample();
    const std::string before = read_file(screen.path());
    struct repeat_case {
        std::vector<std::string> args;
        std::string line;
    };
    std::vector<repeat_case> cases = {
        {{"term", "-width:20", "-width:999"}, "term: -width takes a whole number from 8 to 640, as in -width:8"},
        {{"term", "-width:7", "-width:20"}, "term: -width takes a whole number from 8 to 640, as in -width:8"},
        {{"term", "-tall", "-tall:1"}, "term: -tall takes no value"},
        {{"grab", "0", "0", "48x48", screen.file("out"), "-r", "-r=1"}, "grab: -r takes no value"},
        {{"text", "0", "0", "A", "-sjis", "-sjis:yes"}, "text: -sjis takes no value"},
        {{"clear", "1", "--", "-r"}, "clear: give one level, 0, 1, 2 or 3"},
    };
    if (VEXA_HAVE_PNG)
        cases.push_back({{"png", screen.file("out"), "-scale:1", "-scale:0"},
                         "png: -scale takes a whole number from 1 to 8, as in -scale:1"});
    if (VEXA_HAVE_SDL2)
        cases.push_back({{"show", "-zoom:2", "-zoom:9"}, "show: -zoom takes a whole number from 1 to 4, as in -zoom:1"});
    for (const repeat_case& c : cases) {
        std::vector<std::string> argv = {"vexascreen"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const run_result r = run_program(vexascreen_path(), argv, {{"VEXA_SCREEN", screen.path()}, {"DISPLAY", ""}});
        EXPECT_EQ(r.status, 1) << c.line;
        EXPECT_EQ(r.out, "") << c.line;
        EXPECT_EQ(r.err.substr(0, c.line.size() + 2), c.line + "\r\n");
        EXPECT_NE(r.err.find("\r\nusage: "), std::string::npos) << c.line;
        EXPECT_FALSE(file_exists(screen.file("out"))) << c.line;
        EXPECT_EQ(read_file(screen.path()), before) << c.line;
    }
}

// The last occurrence counts: the output is that of the last one alone.
TEST(vexascreen_repeats, TheLastOneCounts)
{
    test_screen screen;
    draw_sample();
    struct last_case {
        std::string both;
        std::string last;
        std::string first;
    };
    std::vector<last_case> cases = {
        {"term -width:20 -width:40", "term -width:40", "term -width:20"},
        {"grab 10 10 32x32 - -r -r", "grab 10 10 32x32 - -r", "grab 10 10 32x32 -"},
    };
    if (VEXA_HAVE_PNG)
        cases.push_back({"png - -scale:3 -tall -scale:1", "png - -scale:1 -tall", "png - -scale:3 -tall"});
    for (const last_case& c : cases) {
        const run_result both = sh_vexascreen(screen, c.both);
        const run_result last = sh_vexascreen(screen, c.last);
        const run_result first = sh_vexascreen(screen, c.first);
        ASSERT_EQ(both.status, 0) << c.both << ": " << both.err;
        EXPECT_EQ(both.out, last.out) << c.both;
        EXPECT_NE(both.out, first.out) << c.both;
    }
}

// "--" ends the options: a coordinate or a word of text may begin with "-".
// A word that begins with "/" is text like any other.
TEST(vexascreen_words, DashDashEndsTheOptionsAndSlashWordsAreWords)
{
    test_screen screen;
    draw_sample();
    // -4 is 65532 as the machine reads a coordinate.
    run_result r = screen.run({"grab", "--", "-4", "0", "48x48", screen.file("a.vxa")});
    ASSERT_EQ(r.status, 0) << r.err;
    r = screen.run({"grab", "65532", "0", "48x48", screen.file("b.vxa")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(screen.file("a.vxa")), read_file(screen.file("b.vxa")));

    struct text_case {
        std::vector<std::string> words;  // after "text 8 16"
        std::string same_as;             // one word that draws the same
    };
    const text_case cases[] = {
        {{"--", "-5", "-sjis"}, "-5 -sjis"},
        {{"a", "/usr"}, "a /usr"},
        {{"/"}, "/"},
    };
    for (const text_case& c : cases) {
        std::memset(screen.mem(), 0, 65536);
        std::vector<std::string> argv = {"vexascreen", "text", "8", "16"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        r = run_program(vexascreen_path(), argv, screen.env());
        ASSERT_EQ(r.status, 0) << c.same_as << ": " << r.err;
        const std::string drawn = read_file(screen.path());
        EXPECT_NE(drawn, std::string(65536, '\0')) << c.same_as;
        std::memset(screen.mem(), 0, 65536);
        // The one word, unless it begins with "-", through "--".
        r = run_program(vexascreen_path(), {"vexascreen", "text", "8", "16", "--", c.same_as}, screen.env());
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(screen.path()), drawn) << c.same_as;
    }
}

}  // namespace
