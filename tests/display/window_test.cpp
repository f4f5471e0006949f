// vexascreen show, for real: a window on an X server of the test's own,
// looked at through screen grabs while the test draws into the screen.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

#include "gr.h"
#include "screen_fixture.h"
#include "x_display.h"

namespace {

using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;

constexpr auto LATENCY_BOUND = 50ms;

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
// pixel (x0, y0)) differ from what the screen holds, at the zoom.
int wrong_pixels(const x_picture& p, const test_screen& screen, int zoom, int x0, int y0, std::string* first,
                 int tolerance = 0)
{
    int wrong = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const int sx = (x0 + x) / zoom;
            const int sy = (y0 + y) / zoom;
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
    void start(std::vector<std::string> options, std::map<std::string, std::string> env = {})
    {
        std::vector<std::string> argv{"vexascreen", "show"};
        argv.insert(argv.end(), options.begin(), options.end());
        env.emplace("VEXA_SCREEN", screen_.path());
        env["DISPLAY"] = x_->name();
        env["SDL_VIDEODRIVER"] = "x11";
        program_ = std::make_unique<background_program>(vexascreen_path(), argv, window_env(env), screen_.dir().path());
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
    bool shows_screen(int zoom, std::chrono::milliseconds limit)
    {
        const auto deadline = clock_type::now() + limit;
        x_picture p;
        std::string first;
        do {
            first.clear();
            if (grab(0, 0, 640 * zoom, 240 * zoom, &p) && wrong_pixels(p, screen_, zoom, 0, 0, &first, tolerance_) == 0)
                return true;
            std::this_thread::sleep_for(5ms);
        } while (clock_type::now() < deadline);
        std::string saved = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png";
        std::replace(saved.begin(), saved.end(), '/', '_');
        save_picture(p, saved);
        ADD_FAILURE() << "the window does not show the screen: " << first << " (grab saved as " << saved << ")";
        return false;
    }

    int depth_ = 24;     // of the X server's screen
    int tolerance_ = 0;  // in the greys that the window shows
    test_screen screen_;
    std::unique_ptr<x_display> x_;
    unsigned long window_ = 0;
    std::unique_ptr<background_program> program_;
};

// The picture drawn before the window opened, then one change after another
// without a restart, each seen within the bound.
TEST_F(window_test, FollowsTheScreenAsItIsDrawn)
{
    draw_sample();
    const int zoom = 2;  // the default
    ASSERT_NO_FATAL_FAILURE(start({}));
    ASSERT_TRUE(shows_screen(zoom, 10s));

    std::vector<double> seen_ms;
    for (int round = 0; round < 5; ++round) {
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
        seen_ms.push_back(std::chrono::duration<double, std::milli>(latency).count());
        EXPECT_LT(latency, LATENCY_BOUND) << "round " << round;
        EXPECT_TRUE(shows_screen(zoom, 1s)) << "round " << round;
    }
    EXPECT_TRUE(program_->running()) << "the window closed";
    std::string report;
    for (double ms : seen_ms)
        report += std::to_string(ms).substr(0, 5) + " ";
    RecordProperty("latency_ms", report);
    std::cout << "change seen in the window after (ms): " << report << "\n";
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

// No screen yet: a blank window, which shows the screen once a program makes
// it (here as the platform does: the whole file put in place at once).
TEST_F(window_test, ShowsAScreenMadeAfterItOpened)
{
    const std::string later = screen_.file("later/screen");
    ASSERT_NO_FATAL_FAILURE(start({"-zoom:1"}, {{"VEXA_SCREEN", later}}));
    std::memset(screen_.mem(), 0, 65536);  // all level 0, as the blank window
    ASSERT_TRUE(shows_screen(1, 10s));
    EXPECT_NE(program_->err().find("screen " + later + " does not exist yet"), std::string::npos) << program_->err();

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
