// vexascreen's command line by the host's conventions: --help and --version
// anywhere on the line, before any mode looks at its words or the screen,
// and "-" as standard output for the files that png and grab write.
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
        EXPECT_EQ(r.err, "write error standard output\r\n") << words;
    }
}

}  // namespace
