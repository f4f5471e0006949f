// vexascreen show, for real: a window on an X server of the test's own,
// looked at through screen grabs while the test draws into the screen.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <png.h>
#include <regex>
#include <thread>

#include "gr.h"
#include "screen_fixture.h"
#include "x_display.h"

namespace {

using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;

// Whether a grabbed pixel is the level's grey: exactly, or within the
// rounding of a display with fewer bits a channel.
bool is_grey(uint32_t pixel, int level, int tolerance)
{
    for (int shift : {16, 8, 0}) {
        int got = static_cast<int>((pixel >> shift) & 0xFF);
        if (std::abs(got - LEVEL_GREY[level]) > tolerance)
            return false;
    }
    return true;
}

// How many pixels of the grab (of the window's area starting at window
// pixel (x0, y0)) differ from what the screen holds, at the zoom (and with
// every row twice when tall).
int wrong_pixels(const x_picture& p, const test_screen& screen, int zoom, int x0, int y0, std::string* first,
                 int tolerance = 0, bool tall = false)
{
    int wrong = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const int sx = (x0 + x) / zoom;
            const int sy = (y0 + y) / (tall ? 2 * zoom : zoom);
            if (!is_grey(p.at(x, y), screen.level(sx, sy), tolerance) && wrong++ == 0 && first != nullptr)
                *first = "window pixel " + std::to_string(x0 + x) + "," + std::to_string(y0 + y) + " is " +
                         std::to_string(p.at(x, y) & 0xFF) + ", screen level " +
                         std::to_string(screen.level(sx, sy));
        }
    }
    return wrong;
}

class window_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (find_xvfb().empty())
            GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb); the window cannot be tried";
        x_ = std::make_unique<x_display>(screen_.dir().path(), depth_);
    }

    void TearDown() override
    {
        if (HasFailure() && program_ != nullptr)
            std::cerr << "vexascreen said: " << program_->err() << "\n";
    }

    // Starts the window and waits until it is shown.
    void start(std::vector<std::string> options, std::map<std::string, std::string> env = {},
               const std::string& cwd = "")
    {
        std::vector<std::string> argv{"vexascreen", "show"};
        argv.insert(argv.end(), options.begin(), options.end());
        env.emplace("VEXA_SCREEN", screen_.path());
        env["DISPLAY"] = x_->name();
        env.emplace("SDL_VIDEODRIVER", "x11");
        program_ =
            std::make_unique<background_program>(vexascreen_path(), argv, window_env(env), screen_.dir().path(), cwd);
        window_ = x_->wait_for_window("vexa screen", 20s);
        ASSERT_NE(window_, 0u) << "no window came up";
    }

    // A grab of part of the window.  The window is looked up anew when it
    // cannot be read, as its id may change while it is set up.
    bool grab(int x, int y, int width, int height, x_picture* p)
    {
        if (x_->grab(window_, x, y, width, height, p))
            return true;
        window_ = x_->wait_for_window("vexa screen", 0ms);
        return window_ != 0 && x_->grab(window_, x, y, width, height, p);
    }

    // Waits until the whole window shows the screen; false after the time.
    bool shows_screen(int zoom, std::chrono::milliseconds limit, bool tall = false)
    {
        const auto deadline = clock_type::now() + limit;
        x_picture p;
        std::string first;
        const int rows = tall ? 2 : 1;
        do {
            first.clear();
            if (grab(0, 0, 640 * zoom, 240 * zoom * rows, &p) &&
                wrong_pixels(p, screen_, zoom, 0, 0, &first, tolerance_, tall) == 0)
                return true;
            std::this_thread::sleep_for(5ms);
        } while (clock_type::now() < deadline);
        std::string saved = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png";
        std::replace(saved.begin(), saved.end(), '/', '_');
        save_picture(p, saved);
        ADD_FAILURE() << "the window does not show the screen: " << first << " (grab saved as " << saved << ")";
        return false;
    }

    // Draws change `round` and waits until the window shows it, adding how
    // long that took to *seen_ms; a failure when it is not seen within two
    // seconds.  How soon it is seen is for the benchmarks (bench/compare.py
    // holds the times to their bound), not a test on a machine of any load.
    void see_change(int round, int zoom, std::vector<double>* seen_ms)
    {
        const box b = change_box(round);
        x_picture p;
        draw_change(round);
        const auto drawn = clock_type::now();
        // Only the changed part is grabbed while waiting, so that each look
        // is quick; it is up to date when it matches.
        bool seen = false;
        while (!seen && clock_type::now() - drawn < 2s) {
            ASSERT_TRUE(grab(b.x * zoom, b.y * zoom, b.w * zoom, b.h * zoom, &p));
            seen = wrong_pixels(p, screen_, zoom, b.x * zoom, b.y * zoom, nullptr) == 0;
        }
        const auto latency = clock_type::now() - drawn;
        ASSERT_TRUE(seen) << "round " << round << ": the change did not appear";
        seen_ms->push_back(std::chrono::duration<double, std::milli>(latency).count());
    }

    // The times seen, as a test property and on standard output (where the
    // benchmarks read them).
    void report(const char* what, const std::vector<double>& seen_ms)
    {
        std::string text;
        for (double ms : seen_ms)
            text += std::to_string(ms).substr(0, 5) + " ";
        RecordProperty("latency_ms", text);
        std::cout << what << text << "\n";
    }

    int depth_ = 24;     // of the X server's screen
    int tolerance_ = 0;  // in the greys that the window shows
    test_screen screen_;
    std::unique_ptr<x_display> x_;
    unsigned long window_ = 0;
    std::unique_ptr<background_program> program_;
};

// The picture drawn before the window opened, then one change after another
// without a restart, each seen.
TEST_F(window_test, FollowsTheScreenAsItIsDrawn)
{
    draw_sample();
    const int zoom = 2;  // the default
    ASSERT_NO_FATAL_FAILURE(start({}));
    ASSERT_TRUE(shows_screen(zoom, 10s));

    std::vector<double> seen_ms;
    for (int round = 0; round < 5; ++round) {
        ASSERT_NO_FATAL_FAILURE(see_change(round, zoom, &seen_ms));
        EXPECT_TRUE(shows_screen(zoom, 1s)) << "round " << round;
    }
    EXPECT_TRUE(program_->running()) << "the window closed";
    report("change seen in the window after (ms): ", seen_ms);
}

// A window that has been still for a while looks at the screen less often,
// but a change is still seen.
TEST_F(window_test, AChangeAfterAStillSpellIsSeen)
{
    draw_sample();
    const int zoom = 2;
    ASSERT_NO_FATAL_FAILURE(start({}));
    ASSERT_TRUE(shows_screen(zoom, 10s));

    std::vector<double> seen_ms;
    for (int round = 0; round < 3; ++round) {
        std::this_thread::sleep_for(2500ms);
        ASSERT_NO_FATAL_FAILURE(see_change(round, zoom, &seen_ms));
    }
    EXPECT_TRUE(shows_screen(zoom, 1s));
    report("change seen after a still spell (ms): ", seen_ms);
}

class window_zoom : public window_test, public ::testing::WithParamInterface<int> {};

TEST_P(window_zoom, EveryScreenPixelIsASquare)
{
    const int zoom = GetParam();
    draw_sample();
    ASSERT_NO_FATAL_FAILURE(start({"-zoom:" + std::to_string(zoom)}));
    EXPECT_TRUE(shows_screen(zoom, 10s));
    int width = 0, height = 0;
    x_->size(window_, &width, &height);
    EXPECT_EQ(width, 640 * zoom);
    EXPECT_EQ(height, 240 * zoom);
}

INSTANTIATE_TEST_SUITE_P(zooms, window_zoom, ::testing::Values(1, 2, 3, 4));

struct close_case {
    const char* name;
    const char* key;  // null: the close button
};

void PrintTo(const close_case& c, std::ostream* os) { *os << c.name; }

class window_close : public window_test, public ::testing::WithParamInterface<close_case> {};

TEST_P(window_close, EndsTheProgramWithStatus0)
{
    draw_sample();
    ASSERT_NO_FATAL_FAILURE(start({"-zoom:1"}));
    ASSERT_TRUE(shows_screen(1, 10s));
    const std::string before = read_file(screen_.path());

    // A key that closes nothing first: the window stays.
    x_->press_key(window_, "x");
    EXPECT_EQ(program_->wait(300ms), -2) << "the window closed on x";

    if (GetParam().key != nullptr)
        x_->press_key(window_, GetParam().key);
    else
        x_->close_button(window_);
    EXPECT_EQ(program_->wait(5s), 0) << program_->err();
    EXPECT_EQ(read_file(screen_.path()), before) << "the screen changed";
}

INSTANTIATE_TEST_SUITE_P(ways, window_close,
                         ::testing::Values(close_case{"Escape", "Escape"}, close_case{"q", "q"},
                                           close_case{"CloseButton", nullptr}),
                         [](const ::testing::TestParamInfo<close_case>& info) { return info.param.name; });

// No screen yet: a window of the full size, blank but for a line saying
// so, which shows the screen once a program makes it (here as the platform
// does: the whole file put in place at once).
TEST_F(window_test, ShowsAScreenMadeAfterItOpened)
{
    const std::string later = screen_.file("later/screen");
    ASSERT_NO_FATAL_FAILURE(start({"-zoom:1"}, {{"VEXA_SCREEN", later}}));
    EXPECT_NE(program_->err().find("screen " + later + " does not exist yet"), std::string::npos) << program_->err();
    int width = 0, height = 0;
    x_->size(window_, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 240);
    // The line of text: dark pixels in its rows from column 8 on, level 0
    // everywhere else.
    const auto deadline = clock_type::now() + 10s;
    int inked = 0, stray = 0;
    x_picture p;
    do {
        inked = stray = 0;
        ASSERT_TRUE(grab(0, 0, 640, 240, &p));
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 640; ++x) {
                const bool dark = !is_grey(p.at(x, y), 0, 0);
                if (dark && y >= 8 && y < 24 && x >= 8)
                    ++inked;
                else if (dark)
                    ++stray;
            }
        }
    } while ((inked < 100 || stray != 0) && clock_type::now() < deadline);
    EXPECT_GE(inked, 100) << "no line in the window";
    EXPECT_EQ(stray, 0);

    // Made, then made anew with another picture.
    std::filesystem::create_directory(screen_.file("later"));
    for (int round = 0; round < 2; ++round) {
        if (round == 0)
            draw_sample();
        else
            draw_change(round);
        write_file(later + ".new", read_file(screen_.path()));
        std::filesystem::rename(later + ".new", later);
        EXPECT_TRUE(shows_screen(1, 3s)) << "round " << round;
    }
    EXPECT_TRUE(program_->running());
}

// With no video driver named, the window opens on the X display, and with
// no way to Wayland here nothing is said on standard error.
TEST_F(window_test, OpensOnTheXDisplayWithNoDriverNamed)
{
    draw_sample();
    ASSERT_NO_FATAL_FAILURE(start({"-zoom:1"}, {{"SDL_VIDEODRIVER", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_RUNTIME_DIR", ""}}));
    EXPECT_TRUE(shows_screen(1, 10s));
    EXPECT_EQ(program_->err(), "");
}

// -tall: every screen row twice, for the 4:3 view.
TEST_F(window_test, TallDrawsEveryRowTwice)
{
    draw_sample();
    ASSERT_NO_FATAL_FAILURE(start({"-zoom:1", "-tall"}));
    EXPECT_TRUE(shows_screen(1, 10s, true));
    int width = 0, height = 0;
    x_->size(window_, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
}

// The title names the pixel under the mouse and its level, and follows the
// screen when that pixel changes.
TEST_F(window_test, TitleShowsThePixelUnderTheMouse)
{
    draw_sample();
    ASSERT_NO_FATAL_FAILURE(start({"-zoom:2", "-tall"}));
    ASSERT_TRUE(shows_screen(2, 10s, true));
    auto title_says = [&](const std::string& want) {
        const auto deadline = clock_type::now() + 5s;
        std::string t;
        do {
            const unsigned long w = x_->wait_for_window("vexa screen", 1s);
            t = w != 0 ? x_->title(w) : "";
            if (t.find(want) != std::string::npos)
                return true;
            std::this_thread::sleep_for(10ms);
        } while (clock_type::now() < deadline);
        ADD_FAILURE() << "the title is '" << t << "', not one with '" << want << "'";
        return false;
    };
    // Window pixel (2 * 123 + 1, 4 * 45 + 3) is screen pixel (123, 45).
    x_->move_pointer(window_, 247, 183);
    const int level = screen_.level(123, 45);
    EXPECT_TRUE(title_says("x 123 y 45 level " + std::to_string(level)));
    gr_pset(123, 45, static_cast<uint8_t>((level + 2) % 4));
    EXPECT_TRUE(title_says("x 123 y 45 level " + std::to_string((level + 2) % 4)));
    x_->move_pointer(window_, 0, 0);
    EXPECT_TRUE(title_says("vexa screen - x 0 y 0 level " + std::to_string(screen_.level(0, 0)) + " - " + screen_.path()));
}

// s saves the picture as vexa-YYYYMMDD-HHMMSS.png in the current folder and
// prints the name; a second snapshot in the same second gets a name of its
// own.
TEST_F(window_test, SnapshotKeySavesAPngInTheCurrentFolder)
{
    draw_sample();
    const std::string folder = screen_.file("snapshots");
    std::filesystem::create_directory(folder);
    ASSERT_NO_FATAL_FAILURE(start({"-zoom:1"}, {}, folder));
    ASSERT_TRUE(shows_screen(1, 10s));
    // Apart enough that the second press is not taken for the key held down.
    x_->press_key(window_, "s");
    std::this_thread::sleep_for(100ms);
    x_->press_key(window_, "s");
    const auto deadline = clock_type::now() + 5s;
    std::vector<std::string> names;
    while (clock_type::now() < deadline) {
        names.clear();
        std::string out = program_->out();
        for (std::size_t at = 0, end; (end = out.find("\r\n", at)) != std::string::npos; at = end + 2)
            names.push_back(out.substr(at, end - at));
        if (names.size() == 2)
            break;
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(names.size(), 2u) << program_->out();
    EXPECT_NE(names[0], names[1]);
    for (const std::string& name : names) {
        EXPECT_TRUE(std::regex_match(name, std::regex("vexa-20[0-9]{6}-[0-9]{6}(-2)?\\.png"))) << name;
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, (folder + "/" + name).c_str())) << name;
        image.format = PNG_FORMAT_GRAY;
        std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr));
        ASSERT_EQ(image.width, 640u);
        ASSERT_EQ(image.height, 240u);
        int wrong = 0;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 640; ++x)
                wrong += grey[static_cast<std::size_t>(y) * 640 + x] != LEVEL_GREY[screen_.level(x, y)];
        }
        EXPECT_EQ(wrong, 0) << name;
    }
    EXPECT_TRUE(program_->running());
}

// A display of 16 bits a pixel: the window still shows the four greys, as
// near as the display has them (5 or 6 bits a channel).
class window_16_bit : public window_test {
protected:
    window_16_bit()
    {
        depth_ = 16;
        tolerance_ = 4;
    }
};

TEST_F(window_16_bit, ShowsTheScreen)
{
    draw_sample();
    ASSERT_NO_FATAL_FAILURE(start({"-zoom:3"}));
    EXPECT_TRUE(shows_screen(3, 10s));
    draw_change(0);
    EXPECT_TRUE(shows_screen(3, 1s));
}

// A screen file cut short while it is shown (as when a copy is written over
// it) is not read past its end; once whole again it is shown again.
TEST_F(window_test, OutlivesTheScreenBeingCutShort)
{
    draw_sample();
    ASSERT_NO_FATAL_FAILURE(start({"-zoom:1"}));
    ASSERT_TRUE(shows_screen(1, 10s));

    const std::string whole = read_file(screen_.path());
    std::filesystem::resize_file(screen_.path(), 100);
    std::this_thread::sleep_for(700ms);  // more than one look at the file's name
    ASSERT_TRUE(program_->running()) << "status " << program_->wait(0ms) << ": " << program_->err();

    std::filesystem::resize_file(screen_.path(), 65536);
    write_file(screen_.path(), whole);
    draw_change(2);
    EXPECT_TRUE(shows_screen(1, 3s));
    EXPECT_TRUE(program_->running());
}

}  // namespace
