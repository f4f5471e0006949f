// vexascreen term: the text preview, read from a pipe and from a real
// terminal (a tmux pane).
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <unistd.h>

#include "background.h"
#include "gr.h"
#include "pty_program.h"
#include "screen_fixture.h"

namespace {

// The lines of the preview, without their CR LF ends.
std::vector<std::string> lines_of(const std::string& text, const std::string& end = "\r\n")
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t next; (next = text.find(end, at)) != std::string::npos; at = next + end.size())
        lines.push_back(text.substr(at, next - at));
    if (at < text.size())
        lines.push_back(text.substr(at));
    return lines;
}

// The preview's characters, one string per cell.
std::vector<std::string> cells_of(const std::string& line)
{
    std::vector<std::string> cells;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t n = (static_cast<uint8_t>(line[i]) & 0x80) == 0 ? 1 : 3;
        cells.push_back(line.substr(i, n));
        i += n;
    }
    return cells;
}

int shade_level(const std::string& cell)
{
    for (int l = 0; l < 4; ++l) {
        if (cell == LEVEL_SHADE[l])
            return l;
    }
    return -1;
}

std::string rtrim(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

struct size_case {
    std::vector<std::string> options;
    int columns;
    int lines;
};

void PrintTo(const size_case& c, std::ostream* os)
{
    for (const std::string& o : c.options)
        *os << o << " ";
}

class term_size : public ::testing::TestWithParam<size_case> {};

// A screen of one level looks the same at every size: every cell of the
// preview has that level's shade.
TEST_P(term_size, AnEvenScreenGivesEvenShadesOfTheRightSize)
{
    const size_case& c = GetParam();
    test_screen screen;
    for (uint8_t level = 0; level < 4; ++level) {
        gr_clear(level);
        std::vector<std::string> argv{"vexascreen", "term"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        run_result r = run_program(vexascreen_path(), argv, screen.env());
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> lines = lines_of(r.out);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.lines)) << "level " << int(level);
        for (const std::string& line : lines) {
            std::vector<std::string> cells = cells_of(line);
            ASSERT_EQ(cells.size(), static_cast<std::size_t>(c.columns));
            for (const std::string& cell : cells)
                ASSERT_EQ(shade_level(cell), level) << line;
        }
    }
}

// Cells are about twice as high as wide: with square pixels the 640 x 240
// screen takes 3/16 line a column, with tall pixels 3/8.
INSTANTIATE_TEST_SUITE_P(sizes, term_size,
                         ::testing::Values(size_case{{}, 80, 15}, size_case{{"-tall"}, 80, 30},
                                           size_case{{"-width:8"}, 8, 2}, size_case{{"-width:100"}, 100, 19},
                                           size_case{{"-width:333", "-tall"}, 333, 125},
                                           size_case{{"-width:640"}, 640, 120},
                                           size_case{{"-width:640", "-tall"}, 640, 240}));

// At 640 columns with tall pixels a cell is one pixel: the preview is the
// picture itself.
TEST(term_detail, AtFullSizeEveryCellIsOnePixel)
{
    test_screen screen;
    draw_sample();
    run_result r = screen.run({"term", "-width:640", "-tall"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 240u);
    int wrong = 0;
    for (int y = 0; y < 240; ++y) {
        std::vector<std::string> cells = cells_of(lines[y]);
        ASSERT_EQ(cells.size(), 640u);
        for (int x = 0; x < 640; ++x) {
            if (shade_level(cells[x]) != screen.level(x, y) && ++wrong <= 5)
                ADD_FAILURE() << "cell " << x << "," << y << " is '" << cells[x] << "', level " << screen.level(x, y);
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The picture of the default preview: cells of 8 x 16 pixels, each with its
// own level, and some cells mixed so that their mean lies between levels.
struct mixed_cell {
    int column, line;
    int level_a, level_b;
    int pixels_b;  // of the cell's 128, the first this many (row by row) at level_b
    int shown;     // the level nearest to the mean
};

const mixed_cell MIXED[] = {
    {3, 2, 0, 3, 1, 0},     // one dark pixel fades out
    {4, 2, 0, 3, 32, 1},    // a quarter dark: mean 0.75
    {5, 2, 0, 3, 96, 2},    // three quarters dark: mean 2.25
    {6, 2, 0, 3, 64, 2},    // half dark: mean 1.5, halves go up
    {7, 2, 3, 0, 127, 0},   // one dark pixel left of 128
    {8, 2, 1, 2, 64, 2},    // between 1 and 2
    {79, 14, 2, 0, 48, 1},  // the last cell: mean 1.25
};

int cell_level(int column, int line) { return (column * 7 + line * 3) % 4; }

void draw_cells()
{
    for (int16_t line = 0; line < 15; ++line) {
        for (int16_t column = 0; column < 80; ++column)
            gr_box(static_cast<int16_t>(column * 8), static_cast<int16_t>(line * 16),
                   static_cast<int16_t>(column * 8 + 7), static_cast<int16_t>(line * 16 + 15),
                   static_cast<uint8_t>(cell_level(column, line)));
    }
    for (const mixed_cell& m : MIXED) {
        for (int i = 0; i < 128; ++i)
            gr_pset(static_cast<uint16_t>(m.column * 8 + i % 8), static_cast<int16_t>(m.line * 16 + i / 8),
                    static_cast<uint8_t>(i < m.pixels_b ? m.level_b : m.level_a));
    }
}

std::vector<std::string> expected_cells()
{
    std::vector<std::string> lines;
    for (int line = 0; line < 15; ++line) {
        std::string text;
        for (int column = 0; column < 80; ++column) {
            int level = cell_level(column, line);
            for (const mixed_cell& m : MIXED) {
                if (m.column == column && m.line == line)
                    level = m.shown;
            }
            text += LEVEL_SHADE[level];
        }
        lines.push_back(text);
    }
    return lines;
}

TEST(term_cells, ShowTheLevelNearestTheMeanOfTheirPixels)
{
    test_screen screen;
    draw_cells();
    run_result r = screen.run({"term"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines_of(r.out), expected_cells());
}

TEST(term_output, AFailedWriteGivesStatus2)
{
    test_screen screen;
    const std::string command = "exec '" + vexascreen_path() + "' term > /dev/full";
    run_result r = run_program("/bin/sh", {"sh", "-c", command}, screen.env());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "write error standard output\r\n");
}

TEST(term_options, BadOnesGiveUsage)
{
    test_screen screen;
    for (auto args : {std::vector<std::string>{"-width:7"}, std::vector<std::string>{"-width:641"},
                      std::vector<std::string>{"-width"}, std::vector<std::string>{"-tall:1"},
                      std::vector<std::string>{"-zoom:2"}, std::vector<std::string>{"file"}}) {
        std::vector<std::string> argv{"vexascreen", "term"};
        argv.insert(argv.end(), args.begin(), args.end());
        run_result r = run_program(vexascreen_path(), argv, screen.env());
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// The start of a command in a tmux pane that draws in shades: a terminal
// that names no colours (tmux names its own).
constexpr const char* SHADES_ONLY = "env -u COLORTERM TERM=xterm ";

// A tmux server of the test's own, on its own socket.
class tmux_server {
public:
    explicit tmux_server(const temp_dir& dir) : socket_(dir.file("tmux.sock")) {}
    ~tmux_server() { run({"kill-server"}); }

    std::vector<std::string> args(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"tmux", "-u", "-f", "/dev/null", "-S", socket_});
        return args;
    }
    run_result run(std::vector<std::string> a) const { return run_program(tmux_path(), args(a), env()); }
    static std::map<std::string, std::string> env() { return {{"LC_ALL", "C.UTF-8"}, {"TERM", "xterm"}}; }

    static std::string tmux_path()
    {
        for (const char* p : {"/usr/bin/tmux", "/usr/local/bin/tmux", "/bin/tmux"}) {
            if (file_exists(p))
                return p;
        }
        return "";
    }

private:
    std::string socket_;
};

TEST(term_in_a_terminal, ShowsThePreviewInAnEightyColumnPane)
{
    if (tmux_server::tmux_path().empty())
        GTEST_SKIP() << "tmux is not installed";
    test_screen screen;
    draw_cells();
    tmux_server tmux(screen.dir());
    const std::string done = screen.file("done");
    const std::string command = std::string(SHADES_ONLY) + "VEXA_SCREEN='" + screen.path() + "' '" + vexascreen_path() +
                                "' term; echo $? > '" +
                                done + "'; exec sleep 60";
    // The server that this starts outlives it, so it is not run with
    // run_program, whose pipes the server would keep open.
    background_program start(tmux_server::tmux_path(),
                             tmux.args({"new-session", "-d", "-x", "80", "-y", "24", command}),
                             tmux_server::env(), screen.dir().path());
    ASSERT_EQ(start.wait(std::chrono::seconds(10)), 0) << start.err();

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!file_exists(done) || read_file(done).empty()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the preview did not finish";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(read_file(done), "0\n");

    run_result r = tmux.run({"capture-pane", "-p"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> pane = lines_of(r.out, "\n");
    // The pane shows the 15 lines of the preview from its top, each filling
    // the 80 columns with nothing wrapped, then the empty rest.
    std::vector<std::string> want = expected_cells();
    ASSERT_GE(pane.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(rtrim(pane[i]), rtrim(want[i])) << "line " << i;
    for (std::size_t i = want.size(); i < pane.size(); ++i)
        EXPECT_EQ(rtrim(pane[i]), "") << "line " << i;
}

}  // namespace

namespace {

// term -follow in a tmux pane: the preview on the alternate screen with the
// cursor hidden, redrawn as the screen changes, and the terminal put back
// however it ends.
class term_follow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (tmux_server::tmux_path().empty())
            GTEST_SKIP() << "tmux is not installed";
        tmux_ = std::make_unique<tmux_server>(screen_.dir());
    }

    // Starts the preview in the background of the pane's shell, which
    // writes its pid and then its exit status to files.
    void start()
    {
        const std::string command = std::string(SHADES_ONLY) + "VEXA_SCREEN='" + screen_.path() + "' '" + vexascreen_path() +
                                    "' term -follow & echo $! > '" + pid_file() + "'; wait $!; echo $? > '" +
                                    done_file() + "'; exec sleep 60";
        background_program start(tmux_server::tmux_path(),
                                 tmux_->args({"new-session", "-d", "-x", "80", "-y", "24", command}),
                                 tmux_server::env(), screen_.dir().path());
        ASSERT_EQ(start.wait(std::chrono::seconds(10)), 0) << start.err();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!file_exists(pid_file()) || read_file(pid_file()).empty()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the preview did not start";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::string pane_format(const std::string& format) const
    {
        run_result r = tmux_->run({"display-message", "-p", format});
        return r.out.substr(0, r.out.find('\n'));
    }

    // Waits until the pane shows the lines from its top.
    bool pane_shows(const std::vector<std::string>& want, std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::vector<std::string> pane;
        do {
            pane = lines_of(tmux_->run({"capture-pane", "-p"}).out, "\n");
            bool same = pane.size() >= want.size();
            for (std::size_t i = 0; same && i < want.size(); ++i)
                same = rtrim(pane[i]) == rtrim(want[i]);
            if (same)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline);
        ADD_FAILURE() << "the pane shows:\n" << (pane.empty() ? "" : pane[0]);
        return false;
    }

    // The exit status once the preview has ended, or "" after the time.
    std::string status(std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!file_exists(done_file()) || read_file(done_file()).empty()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return "";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const std::string s = read_file(done_file());
        return s.substr(0, s.find('\n'));
    }

    void expect_following()
    {
        EXPECT_EQ(pane_format("#{alternate_on}"), "1");
        EXPECT_EQ(pane_format("#{cursor_flag}"), "0");
    }

    void expect_put_back()
    {
        EXPECT_EQ(pane_format("#{alternate_on}"), "0");
        EXPECT_EQ(pane_format("#{cursor_flag}"), "1");
    }

    int pid() const { return std::stoi(read_file(pid_file())); }
    std::string pid_file() const { return screen_.file("pid"); }
    std::string done_file() const { return screen_.file("done"); }

    test_screen screen_;
    std::unique_ptr<tmux_server> tmux_;
};

std::vector<std::string> even_lines(int level)
{
    std::string line;
    for (int c = 0; c < 80; ++c)
        line += LEVEL_SHADE[level];
    return std::vector<std::string>(15, line);
}

struct end_case {
    const char* name;
    const char* key;  // null: SIGTERM
    const char* status;
};

void PrintTo(const end_case& c, std::ostream* os) { *os << c.name; }

class term_follow_end : public term_follow, public ::testing::WithParamInterface<end_case> {};

TEST_P(term_follow_end, RedrawsAsTheScreenChangesAndPutsTheTerminalBack)
{
    draw_cells();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(pane_shows(expected_cells(), std::chrono::seconds(10)));
    expect_following();
    for (int level : {3, 1}) {
        gr_clear(static_cast<uint8_t>(level));
        EXPECT_TRUE(pane_shows(even_lines(level), std::chrono::seconds(2))) << "level " << level;
    }
    EXPECT_EQ(status(std::chrono::milliseconds(0)), "") << "ended by itself";

    const end_case& c = GetParam();
    if (c.key != nullptr)
        tmux_->run({"send-keys", c.key});
    else
        ::kill(pid(), SIGTERM);
    EXPECT_EQ(status(std::chrono::seconds(5)), c.status);
    expect_put_back();
}

INSTANTIATE_TEST_SUITE_P(ways, term_follow_end,
                         ::testing::Values(end_case{"q", "q", "0"}, end_case{"CtrlC", "C-c", "0"},
                                           end_case{"EndOfInput", "C-d", "0"},
                                           end_case{"SIGTERM", nullptr, "143"}),
                         [](const ::testing::TestParamInfo<end_case>& info) { return std::string(info.param.name); });

TEST(term_follow_alone, WithoutATerminalFailsWithStatus2)
{
    test_screen screen;
    // setsid: no controlling terminal to take keys from.
    const std::string command = "exec setsid '" + vexascreen_path() + "' term -follow";
    run_result r = run_program("/bin/sh", {"sh", "-c", command}, screen.env());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("term: -follow needs a terminal for its keys: /dev/tty: ", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
}

}  // namespace

namespace {

using namespace std::chrono_literals;

// Everything that the preview writes for one picture ends with this (the
// rest of the screen cleared).
const std::string FRAME_END = "\x1b[J";

std::string even_line(int level, int columns = 80)
{
    std::string line;
    for (int c = 0; c < columns; ++c)
        line += LEVEL_SHADE[level];
    return line;
}

void expect_terminal_put_back(const pty_program& p)
{
    const termios t = p.now();
    EXPECT_EQ(t.c_lflag, p.before().c_lflag);
    EXPECT_EQ(t.c_iflag, p.before().c_iflag);
    EXPECT_EQ(t.c_oflag, p.before().c_oflag);
    EXPECT_EQ(t.c_cc[VMIN], p.before().c_cc[VMIN]);
    EXPECT_EQ(t.c_cc[VTIME], p.before().c_cc[VTIME]);
}

// `vexascreen term -follow | head -c 50`: once nobody reads the pipe, the
// next redraw cannot be written.  That is a write error (status 2), and the
// terminal, raw until then, is put back as it was.
TEST(term_follow_piped, AReaderThatGoesAwayEndsItWithStatus2AndTheTerminalPutBack)
{
    test_screen screen;
    pty_program::setup how;
    how.out_to_pipe = true;
    pty_program p(vexascreen_path(), {"vexascreen", "term", "-follow"}, screen.env(), how);
    ASSERT_NE(p.out_until(FRAME_END, 10s).find(FRAME_END), std::string::npos) << "no first picture";
    EXPECT_FALSE(p.now().c_lflag & ICANON) << "the terminal is not raw while the preview runs";
    p.close_out();
    gr_clear(3);
    EXPECT_EQ(p.wait(10s), 2);
    EXPECT_EQ(p.err(), "write error standard output\r\n");
    expect_terminal_put_back(p);
}

std::size_t count_of(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// While the screen stays still nothing is drawn again, however long (here
// longer than a look at the screen's name); one changed byte is one picture
// more.  What waiting costs is measured by bench/compare.py.
TEST(term_follow_piped, DrawsOnlyWhenTheScreenChanges)
{
    test_screen screen;
    pty_program::setup how;
    how.out_to_pipe = true;
    // Cells of 4 x 4 pixels, so that one byte of pixels shows.
    pty_program p(vexascreen_path(), {"vexascreen", "term", "-follow", "-width:160", "-tall"}, screen.env(), how);
    ASSERT_NE(p.out_until(FRAME_END, 10s).find(FRAME_END), std::string::npos) << "no first picture";
    EXPECT_EQ(count_of(p.out_until("", 1200ms), FRAME_END), 1u);

    gr_put_byte(320, 120, 0xFF);  // one store, a quarter of a cell: light
    p.out_until(LEVEL_SHADE[1], 10s);
    EXPECT_EQ(count_of(p.out_until("", 600ms), FRAME_END), 2u);
    p.type("q");
    EXPECT_EQ(p.wait(10s), 0) << p.err();
}

// The screen made anew under the same name (`rm screen; vexascreen clear
// 3`, or a file renamed over it): the preview follows the name to the new
// file, again and again.
TEST(term_follow_piped, FollowsTheScreenMadeAnewUnderItsName)
{
    test_screen screen;
    pty_program::setup how;
    how.out_to_pipe = true;
    pty_program p(vexascreen_path(), {"vexascreen", "term", "-follow"}, screen.env(), how);
    ASSERT_NE(p.out_until(even_line(0), 10s).find(even_line(0)), std::string::npos) << "no blank picture";

    ASSERT_EQ(::unlink(screen.path().c_str()), 0);
    run_result r = screen.run({"clear", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(p.out_until(even_line(3), 10s).find(even_line(3)), std::string::npos) << "the new screen is not shown";

    write_file(screen.path() + ".new", std::string(65536, '\x55'));
    ASSERT_EQ(::rename((screen.path() + ".new").c_str(), screen.path().c_str()), 0);
    EXPECT_NE(p.out_until(even_line(1), 10s).find(even_line(1)), std::string::npos)
        << "the screen renamed over it is not shown";

    p.type("q");
    EXPECT_EQ(p.wait(10s), 0) << p.err();
    expect_terminal_put_back(p);
}

}  // namespace

namespace {

using namespace std::chrono_literals;

// The preview into a pipe is what it was before the preview learnt the
// terminal's width and colours, byte for byte (golden/: made by that
// program from draw_sample()), whatever the environment says of colours.
TEST(term_pipe, IsTheSameAsEverWhateverTheTerminalNames)
{
    test_screen screen;
    draw_sample();
    const std::map<std::string, std::string> colourful = {
        {"VEXA_SCREEN", screen.path()}, {"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}};
    for (const auto& [options, golden] : {std::pair<std::vector<std::string>, std::string>{{}, "term_sample.txt"},
                                          {{"-tall"}, "term_sample_tall.txt"}}) {
        SCOPED_TRACE(golden);
        std::vector<std::string> argv{"vexascreen", "term"};
        argv.insert(argv.end(), options.begin(), options.end());
        const run_result r = run_program(vexascreen_path(), argv, colourful);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out == read_file(VEXA_DISPLAY_TEST_DIR "/golden/" + golden)) << r.out;
    }
}

// One character of a colour preview: the levels of its upper and lower
// halves, -1 where no colour was set or the grey is none of the four.
struct half_cells {
    int upper, lower;
    bool operator==(const half_cells&) const = default;
};

int palette_level(int index)
{
    const int palette[4] = {231, 248, 240, 16};
    for (int l = 0; l < 4; ++l) {
        if (palette[l] == index)
            return l;
    }
    return -1;
}

int rgb_level(int r, int g, int b)
{
    for (int l = 0; l < 4; ++l) {
        if (r == LEVEL_GREY[l] && g == LEVEL_GREY[l] && b == LEVEL_GREY[l])
            return l;
    }
    return -1;
}

// A colour preview's line, read as a terminal reads it: "rgb" or "palette"
// in *kind for the sequences seen ("mixed" for both).  A failure for any
// byte that is neither a colour sequence nor an upper half block, and for a
// line that does not end with the colours put back.
std::vector<half_cells> read_colour_line(const std::string& line, std::string* kind)
{
    std::vector<half_cells> cells;
    int fg = -1, bg = -1;
    const std::string half = "\u2580", plain = "\x1b[0m";
    EXPECT_TRUE(line.size() >= plain.size() && line.compare(line.size() - plain.size(), plain.size(), plain) == 0)
        << "the line does not put the colours back";
    for (std::size_t i = 0; i < line.size();) {
        if (line.compare(i, half.size(), half) == 0) {
            cells.push_back({fg, bg});
            i += half.size();
            continue;
        }
        const std::size_t end = line.find('m', i);
        if (line.compare(i, 2, "\x1b[") != 0 || end == std::string::npos) {
            ADD_FAILURE() << "byte " << i << " of the line is neither a colour nor a half block";
            break;
        }
        std::vector<int> p;
        for (std::size_t at = i + 2; at <= end;) {
            const std::size_t stop = std::min(line.find(';', at), end);
            p.push_back(std::stoi(line.substr(at, stop - at)));
            at = stop + 1;
        }
        i = end + 1;
        std::string seen;
        int level = -1;
        if (p.size() == 1 && p[0] == 0) {
            fg = bg = -1;
            continue;
        } else if (p.size() == 3 && p[1] == 5) {
            seen = "palette";
            level = palette_level(p[2]);
        } else if (p.size() == 5 && p[1] == 2) {
            seen = "rgb";
            level = rgb_level(p[2], p[3], p[4]);
        } else {
            ADD_FAILURE() << "a colour sequence of " << p.size() << " numbers";
            continue;
        }
        *kind = kind->empty() || *kind == seen ? seen : "mixed";
        EXPECT_NE(level, -1) << "a grey that is none of the levels'";
        (p[0] == 38 ? fg : bg) = level;
        EXPECT_TRUE(p[0] == 38 || p[0] == 48) << p[0];
    }
    return cells;
}

// A screen of square cells of 8 x 8 pixels, 80 by 30, each of its own
// level: what the colour preview's characters show at 80 columns, two cells
// each.
int square_cell_level(int column, int row) { return (column * 5 + row * 3 + column / 7) % 4; }

void draw_square_cells()
{
    for (int16_t row = 0; row < 30; ++row) {
        for (int16_t column = 0; column < 80; ++column)
            gr_box(static_cast<int16_t>(column * 8), static_cast<int16_t>(row * 8),
                   static_cast<int16_t>(column * 8 + 7), static_cast<int16_t>(row * 8 + 7),
                   static_cast<uint8_t>(square_cell_level(column, row)));
    }
}

struct colour_case {
    const char* name;
    std::map<std::string, std::string> env;
    const char* kind;
};

void PrintTo(const colour_case& c, std::ostream* os) { *os << c.name; }

class term_colour : public ::testing::TestWithParam<colour_case> {};

// -colour: each character the upper half block, its two cells in the
// foreground and the background, in 24-bit greys where COLORTERM says so and
// else the palette's; 80 columns and 15 lines as the shades.
TEST_P(term_colour, ShowsTwoCellsACharacter)
{
    test_screen screen;
    draw_square_cells();
    std::map<std::string, std::string> env = GetParam().env;
    env["VEXA_SCREEN"] = screen.path();
    env.emplace("COLORTERM", "");
    const run_result r = run_program(vexascreen_path(), {"vexascreen", "term", "-colour"}, env);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_GE(r.out.size(), 2u);
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "\r\n");
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 15u);
    int wrong = 0;
    for (int line = 0; line < 15; ++line) {
        std::string kind;
        const std::vector<half_cells> cells = read_colour_line(lines[line], &kind);
        EXPECT_EQ(kind, GetParam().kind) << "line " << line;
        ASSERT_EQ(cells.size(), 80u) << "line " << line;
        for (int column = 0; column < 80; ++column) {
            const half_cells want{square_cell_level(column, 2 * line), square_cell_level(column, 2 * line + 1)};
            if (!(cells[column] == want) && ++wrong <= 5)
                ADD_FAILURE() << "character " << column << "," << line << " shows " << cells[column].upper << "/"
                              << cells[column].lower << ", not " << want.upper << "/" << want.lower;
        }
    }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(kinds, term_colour,
                         ::testing::Values(colour_case{"Palette", {}, "palette"},
                                           colour_case{"Truecolor", {{"COLORTERM", "truecolor"}}, "rgb"},
                                           colour_case{"TwentyFourBit", {{"COLORTERM", "24bit"}}, "rgb"},
                                           colour_case{"OtherColorterm", {{"COLORTERM", "yes"}}, "palette"}),
                         [](const ::testing::TestParamInfo<colour_case>& info) { return std::string(info.param.name); });

// At 640 columns each character's halves are the two pixel rows it covers;
// with -tall both halves are the one row the character stands for.
TEST(term_colour_detail, AtFullWidthEveryHalfIsOnePixelRow)
{
    test_screen screen;
    draw_sample();
    for (const bool tall : {false, true}) {
        SCOPED_TRACE(tall ? "tall" : "square");
        std::vector<std::string> argv{"vexascreen", "term", "-colour", "-width:640"};
        if (tall)
            argv.push_back("-tall");
        const run_result r = run_program(vexascreen_path(), argv, {{"VEXA_SCREEN", screen.path()}, {"COLORTERM", ""}});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> lines = lines_of(r.out);
        ASSERT_EQ(lines.size(), tall ? 240u : 120u);
        int wrong = 0;
        for (std::size_t line = 0; line < lines.size(); ++line) {
            std::string kind;
            const std::vector<half_cells> cells = read_colour_line(lines[line], &kind);
            ASSERT_EQ(cells.size(), 640u);
            const int up = tall ? static_cast<int>(line) : 2 * static_cast<int>(line);
            const int down = tall ? up : up + 1;
            for (int x = 0; x < 640; ++x) {
                const half_cells want{screen.level(x, up), screen.level(x, down)};
                if (!(cells[x] == want) && ++wrong <= 5)
                    ADD_FAILURE() << "character " << x << "," << line;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// The preview on a terminal: as wide as the terminal unless -width says,
// in colour where the terminal's names say so; -follow no higher than the
// terminal.
struct terminal_case {
    const char* name;
    int columns, rows;  // of the terminal
    std::vector<std::string> options;
    std::map<std::string, std::string> env;
    int width, lines;  // of the preview
    const char* kind;  // "" for shades
};

void PrintTo(const terminal_case& c, std::ostream* os) { *os << c.name; }

class term_on_a_terminal : public ::testing::TestWithParam<terminal_case> {};

TEST_P(term_on_a_terminal, TakesItsWidthAndColours)
{
    const terminal_case& c = GetParam();
    test_screen screen;
    draw_square_cells();
    std::map<std::string, std::string> env = c.env;
    env["VEXA_SCREEN"] = screen.path();
    env.emplace("TERM", "xterm");
    env.emplace("COLORTERM", "");
    pty_program::setup how;
    how.columns = c.columns;
    how.rows = c.rows;
    std::vector<std::string> argv{"vexascreen", "term"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    const bool following = std::find(argv.begin(), argv.end(), "-follow") != argv.end();
    pty_program p(vexascreen_path(), argv, env, how);
    std::string text;
    if (following) {
        // One picture: from the first place the cursor goes home to the end
        // of what it clears.
        const std::string& all = p.terminal_until("\x1b[J", 10s);
        const std::size_t from = all.find("\x1b[H");
        const std::size_t to = all.find("\x1b[K\x1b[J");
        ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from < to) << all;
        text = all.substr(from + 3, to - from - 3);
        p.type("q");
    } else {
        text = p.terminal_to_end(10s);
    }
    ASSERT_EQ(p.wait(10s), 0) << p.err();
    const std::vector<std::string> lines = lines_of(text, following ? "\x1b[K\r\n" : "\r\n");
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.lines));
    for (std::size_t line = 0; line < lines.size(); ++line) {
        if (*c.kind == '\0') {
            EXPECT_EQ(cells_of(lines[line]).size(), static_cast<std::size_t>(c.width)) << "line " << line;
            EXPECT_EQ(lines[line].find('\x1b'), std::string::npos) << "line " << line;
        } else {
            std::string kind;
            EXPECT_EQ(read_colour_line(lines[line], &kind).size(), static_cast<std::size_t>(c.width)) << "line " << line;
            EXPECT_EQ(kind, c.kind) << "line " << line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    terminals, term_on_a_terminal,
    ::testing::Values(
        terminal_case{"Plain", 120, 40, {}, {}, 120, 23, ""},
        terminal_case{"Palette", 120, 40, {}, {{"TERM", "xterm-256color"}}, 120, 23, "palette"},
        terminal_case{"Truecolor", 100, 40, {}, {{"COLORTERM", "truecolor"}}, 100, 19, "rgb"},
        terminal_case{"WidthGiven", 120, 40, {"-width:50"}, {{"TERM", "screen-256color"}}, 50, 9, "palette"},
        terminal_case{"Tall", 90, 40, {"-tall"}, {}, 90, 34, ""},
        terminal_case{"Narrow", 5, 40, {}, {}, 8, 2, ""},
        terminal_case{"Wide", 1000, 40, {}, {}, 640, 120, ""},
        terminal_case{"SizeUnknown", 0, 0, {}, {}, 80, 15, ""},
        terminal_case{"FollowFitsTheHeight", 200, 24, {"-follow"}, {}, 130, 24, ""},
        terminal_case{"FollowInColour", 80, 24, {"-follow"}, {{"COLORTERM", "24bit"}}, 80, 15, "rgb"},
        terminal_case{"FollowWidthGiven", 200, 24, {"-follow", "-width:200"}, {}, 200, 38, ""}),
    [](const ::testing::TestParamInfo<terminal_case>& info) { return std::string(info.param.name); });

}  // namespace
