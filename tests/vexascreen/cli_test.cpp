// vexascreen as a whole: the choice of mode, a screen file that is not a
// screen, refused in every mode, and the modes that a build without SDL2 or
// libpng leaves out (VEXA_HAVE_SDL2 and VEXA_HAVE_PNG say which are built).
#include <filesystem>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "screen_fixture.h"

namespace {

TEST(vexascreen_mode, MissingOrUnknownGivesUsage)
{
    test_screen screen;
    for (auto args : {std::vector<std::string>{"vexascreen"}, std::vector<std::string>{"vexascreen", "bogus"},
                      std::vector<std::string>{"vexascreen", "-zoom:2"},
                      std::vector<std::string>{"vexascreen", "SHOW"}}) {
        run_result r = run_program(vexascreen_path(), args, screen.env());
        EXPECT_EQ(r.status, 1) << args.back();
        EXPECT_EQ(r.err.rfind("usage: ", 0), 0u) << r.err;
        for (const char* mode : {"show", "png", "term", "clear"})
            EXPECT_NE(r.err.find(std::string("  ") + mode), std::string::npos) << mode;
        EXPECT_EQ(r.out, "");
    }
}

struct bad_screen {
    const char* what;
    int bytes;  // -1: a folder
};

struct bad_screen_mode {
    bad_screen screen;
    std::vector<std::string> args;
};

void PrintTo(const bad_screen_mode& c, std::ostream* os) { *os << c.screen.what << " screen, " << c.args[0]; }

class wrong_screen : public ::testing::TestWithParam<bad_screen_mode> {};

TEST_P(wrong_screen, IsRefusedWithStatus2AndLeftAsItWas)
{
    const bad_screen_mode& c = GetParam();
    temp_dir dir;
    const std::string path = dir.file("screen");
    std::string content;
    if (c.screen.bytes < 0) {
        std::filesystem::create_directory(path);
    } else {
        for (int i = 0; i < c.screen.bytes; ++i)
            content += static_cast<char>(i * 13 + 1);
        write_file(path, content);
    }
    std::vector<std::string> argv{"vexascreen"};
    for (const std::string& a : c.args)
        argv.push_back(a == "OUT" ? dir.file("out.png") : a);
    // No display: a window must not even be tried.
    run_result r = run_program(vexascreen_path(), argv, {{"VEXA_SCREEN", path}, {"DISPLAY", ""}});

    EXPECT_EQ(r.status, 2) << r.err;
    // A folder cannot even be opened for writing (clear); read-only, it is
    // opened and refused as no screen file.
    const std::string why = c.screen.bytes < 0 && c.args[0] == "clear"
                                ? "cannot open screen " + path + ": Is a directory\r\n"
                                : "screen " + path + " is not a 65536-byte screen file; left unchanged\r\n";
    EXPECT_EQ(r.err, why);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(file_exists(dir.file("out.png")));
    if (c.screen.bytes >= 0) {
        EXPECT_EQ(read_file(path), content);
    } else {
        EXPECT_TRUE(std::filesystem::is_directory(path));
        EXPECT_TRUE(std::filesystem::is_empty(path));
    }
}

std::vector<bad_screen_mode> wrong_screen_cases()
{
    std::vector<bad_screen_mode> cases;
    for (bad_screen s : {bad_screen{"empty", 0}, bad_screen{"short", 65535}, bad_screen{"long", 65537},
                         bad_screen{"folder", -1}}) {
        for (auto args : {std::vector<std::string>{"show"}, std::vector<std::string>{"png", "OUT"},
                          std::vector<std::string>{"term"}, std::vector<std::string>{"clear", "2"},
                          std::vector<std::string>{"grab", "0", "0", "48x48", "OUT"}}) {
            if ((args[0] == "show" && !VEXA_HAVE_SDL2) || (args[0] == "png" && !VEXA_HAVE_PNG))
                continue;
            cases.push_back({s, args});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(modes, wrong_screen, ::testing::ValuesIn(wrong_screen_cases()),
                         [](const ::testing::TestParamInfo<bad_screen_mode>& info) {
                             return std::string(info.param.screen.what) + "_" + info.param.args[0];
                         });

TEST(vexascreen_version, PrintsTheVersionOnStandardOutput)
{
    for (auto args : {std::vector<std::string>{"vexascreen", "--version"},
                      std::vector<std::string>{"vexascreen", "show", "--version"}}) {
        run_result r = run_program(vexascreen_path(), args, {{"DISPLAY", ""}});
        EXPECT_EQ(r.status, 0) << args.back();
        EXPECT_EQ(r.out, "vexascreen " VEXA_VERSION "\r\n");
        EXPECT_EQ(r.err, "");
    }
}

// A mode whose library was not found says so, with status 2, before it looks
// at its options or the screen.
TEST(vexascreen_mode, LeftOutOfTheBuildSaysSoWithStatus2)
{
    std::vector<std::vector<std::string>> off;
    if (!VEXA_HAVE_SDL2)
        off.push_back({"show", "-zoom:9"});
    if (!VEXA_HAVE_PNG)
        off.push_back({"png", "OUT", "-scale:2"});
    if (off.empty())
        GTEST_SKIP() << "every mode is built";
    test_screen screen;
    temp_dir dir;
    for (std::vector<std::string> args : off) {
        args.insert(args.begin(), "vexascreen");
        for (std::string& a : args)
            if (a == "OUT")
                a = dir.file("out.png");
        run_result r = run_program(vexascreen_path(), args, screen.env());
        EXPECT_EQ(r.status, 2) << args[1];
        EXPECT_EQ(r.err, args[1] + " is not available in this build\r\n");
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(file_exists(dir.file("out.png")));
    }
}

#if VEXA_HAVE_SDL2
TEST(vexascreen_show, WithoutADisplayFailsWithStatus2)
{
    test_screen screen;
    // An X display that no server answers.
    run_result r = run_program(
        vexascreen_path(), {"vexascreen", "show"},
        window_env({{"VEXA_SCREEN", screen.path()}, {"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", ":4093"}}));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot open a window"), std::string::npos) << r.err;
}

// No display at all, one that nobody answers, or one of SDL's stand-ins
// that show nothing: the program's one line, status 2, never a window that
// nobody sees.  Nothing else reaches standard error, not even where the
// Wayland client library would complain that it has no XDG_RUNTIME_DIR.
// (timeout: a run that hangs ends with 124 and fails.)
TEST(vexascreen_show, WithNoDisplaySaysSoInOneLine)
{
    test_screen screen;
    struct no_display_case {
        std::vector<std::string> env;  // for env(1), after DISPLAY, WAYLAND_DISPLAY and XDG_RUNTIME_DIR are unset
        std::string line;
    };
    const no_display_case cases[] = {
        {{"-u", "SDL_VIDEODRIVER"}, "cannot open a window: no display\r\n"},
        {{"-u", "SDL_VIDEODRIVER", "DISPLAY=:4093"}, "cannot open a window: no display\r\n"},
        {{"SDL_VIDEODRIVER=offscreen"}, "cannot open a window: SDL_VIDEODRIVER=offscreen shows nothing\r\n"},
        {{"SDL_VIDEODRIVER=dummy"}, "cannot open a window: SDL_VIDEODRIVER=dummy shows nothing\r\n"},
    };
    for (const no_display_case& c : cases) {
        std::vector<std::string> argv = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "XDG_RUNTIME_DIR"};
        argv.insert(argv.end(), c.env.begin(), c.env.end());
        SCOPED_TRACE(argv.back());
        argv.insert(argv.end(), {"timeout", "5", vexascreen_path(), "show"});
        run_result r = run_program("/usr/bin/env", argv, window_env({{"VEXA_SCREEN", screen.path()}}));
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err, c.line);
        EXPECT_EQ(r.out, "");
    }
}

// An option is known by its whole name: one with extra letters is unknown,
// however it begins.
TEST(vexascreen_options, ANameWithExtraLettersIsUnknown)
{
    test_screen screen;
    struct option_case {
        std::vector<std::string> args;
        std::string message;
    };
    const option_case cases[] = {
        {{"png", screen.file("out.png"), "-tallx"}, "png: unknown option -tallx"},
        {{"png", screen.file("out.png"), "-scalex:2"}, "png: unknown option -scalex:2"},
        {{"term", "-widthx:8"}, "term: unknown option -widthx:8"},
        {{"term", "-tal"}, "term: unknown option -tal"},
        {{"show", "-zoomx:2"}, "show: unknown option -zoomx:2"},
        {{"clear", "1", "-r"}, "clear: unknown option -r"},
    };
    for (const option_case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> argv = {"vexascreen"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        run_result r = run_program(vexascreen_path(), argv, {{"VEXA_SCREEN", screen.path()}, {"DISPLAY", ""}});
        EXPECT_EQ(r.status, 1);
        ASSERT_GT(r.err.size(), c.message.size());
        EXPECT_EQ(r.err.substr(0, c.message.size() + 2), c.message + "\r\n");
        EXPECT_NE(r.err.find("usage:"), std::string::npos);
        EXPECT_FALSE(file_exists(screen.file("out.png")));
    }
}

TEST(vexascreen_show, BadZoomGivesUsage)
{
    test_screen screen;
    for (const char* opt : {"-zoom:0", "-zoom:5", "-zoom", "-zoom:two", "-scale:2"}) {
        run_result r = run_program(vexascreen_path(), {"vexascreen", "show", opt},
                                   {{"VEXA_SCREEN", screen.path()}, {"DISPLAY", ""}});
        EXPECT_EQ(r.status, 1) << opt;
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << opt << ": " << r.err;
    }
}
#endif

}  // namespace
