// vexascreen load, and the whole screen that img2vexa -screen makes: its
// SHOW.BAT run line by line with the machine's vexashow draws the tiles at
// their places (grab gives each back), and the screen it leaves is the one
// that load makes of the same picture under the same options.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <span>
#include <sstream>

#include "converters/png_maker.h"
#include "screen_fixture.h"
#include "support/random_bytes.h"

namespace {

// A grey picture with something at every pixel: a gradient crossed by
// stripes, so that dithering and resampling leave every tile different.
std::string grey_png(int w, int h)
{
    png_recipe r;
    r.width = w;
    r.height = h;
    r.color_type = PNG_COLOR_TYPE_GRAY;
    r.samples = [w](int x, int y) {
        return std::vector<uint32_t>{static_cast<uint32_t>((x * 255 / w + (y / 7 % 2) * 90 + (x % 13 == 0) * 40) % 256)};
    };
    return make_png(r);
}

// A picture in the levels' greys, level (x + 2 y) % 4 at (x, y).
int level_of(int x, int y) { return (x + 2 * y) % 4; }

std::string level_png(int w, int h)
{
    png_recipe r;
    r.width = w;
    r.height = h;
    r.color_type = PNG_COLOR_TYPE_GRAY;
    r.samples = [](int x, int y) { return std::vector<uint32_t>{LEVEL_GREY[level_of(x, y)]}; };
    return make_png(r);
}

run_result img2vexa(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"img2vexa"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(program_path("img2vexa"), argv);
}

run_result load(const test_screen& screen, const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"vexascreen", "load"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(vexascreen_path(), argv, screen.env());
}

std::string screen_bytes(test_screen& screen) { return std::string(reinterpret_cast<const char*>(screen.mem()), 65536); }

// SHOW.BAT's lines run as the machine would run them, each vexashow line
// by the built vexashow in the folder; the tiles' names and places.
struct tile_place {
    std::string name, x, y;
};

std::vector<tile_place> run_batch(const test_screen& screen, const std::string& folder)
{
    std::istringstream bat(read_file(folder + "/SHOW.BAT"));
    std::vector<tile_place> tiles;
    std::string line;
    std::getline(bat, line);
    EXPECT_EQ(line, "@ECHO OFF\r");
    while (std::getline(bat, line)) {
        EXPECT_EQ(line.back(), '\r');  // DOS text
        line.pop_back();
        std::istringstream words(line);
        std::string prog;
        tile_place t;
        words >> prog >> t.name >> t.x >> t.y;
        EXPECT_EQ(prog, "vexashow") << line;
        const run_result r = run_program(program_path("vexashow"), {"vexashow", folder + "/" + t.name, t.x, t.y}, screen.env());
        EXPECT_EQ(r.status, 0) << line << ": " << r.err;
        tiles.push_back(t);
    }
    return tiles;
}

// For pictures at, above and below the screen's size and under options
// that resample, the tiles drawn by SHOW.BAT come back through grab, they
// cover the screen, and the screen is the one load makes.
TEST(screen_folder, ShowBatDrawsTheScreenThatLoadMakes)
{
    struct picture_case {
        int w, h;
        std::vector<std::string> options;
    };
    const picture_case cases[] = {
        {640, 240, {}},
        {1300, 700, {"-fill", "-gamma:1.4"}},
        {1280, 480, {"-dither:atkinson", "-r"}},
    };
    // Each picture is 200 runs of the programs: under a wrapper (valgrind),
    // which checks their memory and not again their bytes, the first alone,
    // and the grab of one tile in eleven.
    const bool wrapped = std::getenv("VEXA_RUN_WRAPPER") != nullptr;
    const std::size_t count = wrapped ? 1 : std::size(cases);
    for (const picture_case& c : std::span(cases, count)) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        test_screen shown;
        write_file(shown.file("in.png"), grey_png(c.w, c.h));
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-screen", shown.file("in.png"), shown.file("PIC")});
        const run_result made = img2vexa(args);
        ASSERT_EQ(made.status, 0) << made.err;

        const std::vector<tile_place> tiles = run_batch(shown, shown.file("PIC"));
        ASSERT_EQ(tiles.size(), 100u);
        std::vector<bool> covered(640 * 240 / (64 * 24), false);
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            const tile_place& t = tiles[i];
            const int col = std::stoi(t.x) / 64, row = std::stoi(t.y) / 24;
            ASSERT_TRUE(std::stoi(t.x) % 64 == 0 && std::stoi(t.y) % 24 == 0 && col < 10 && row < 10) << t.name;
            covered[static_cast<std::size_t>(row * 10 + col)] = true;
            if (wrapped && i % 11 != 0)
                continue;
            const run_result g =
                run_program(vexascreen_path(), {"vexascreen", "grab", t.x, t.y, "64x24", shown.file("back.vxa")}, shown.env());
            ASSERT_EQ(g.status, 0) << g.err;
            EXPECT_EQ(read_file(shown.file("back.vxa")), read_file(shown.file("PIC/" + t.name))) << t.name;
        }
        EXPECT_EQ(std::count(covered.begin(), covered.end(), true), 100);

        test_screen loaded;
        std::vector<std::string> load_args = c.options;
        load_args.push_back(shown.file("in.png"));
        const run_result l = load(loaded, load_args);
        ASSERT_EQ(l.status, 0) << l.err;
        EXPECT_EQ(l.out + l.err, "");
        EXPECT_TRUE(screen_bytes(loaded) == screen_bytes(shown));
    }
}

// A picture no larger than the screen goes in at its own size, pixel for
// pixel, at the column and row given; what falls off the visible area is
// not drawn, and nothing else of the screen changes.
TEST(load, OwnSizeAtItsPlaceClippedAtTheEdge)
{
    struct place_case {
        const char* x;
        const char* y;
    };
    for (const place_case p : {place_case{"0", "0"}, {"101", "50"}, {"620", "237"}, {"639", "239"}, {"700", "10"}}) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        test_screen screen;
        const std::string noise = random_bytes(65536, 9);
        std::memcpy(screen.mem(), noise.data(), noise.size());
        write_file(screen.file("in.png"), level_png(37, 5));
        const run_result r = load(screen, {screen.file("in.png"), p.x, p.y});
        ASSERT_EQ(r.status, 0) << r.err;
        const int x0 = std::stoi(p.x), y0 = std::stoi(p.y);
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 1024; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * 256 + static_cast<std::size_t>(x / 4);
                const int got = (screen.mem()[at] >> (2 * (x % 4))) & 3;
                const bool in = x >= x0 && x < x0 + 37 && y >= y0 && y < y0 + 5 && x < 640 && y < 240;
                const int want = in ? level_of(x - x0, y - y0) : (static_cast<uint8_t>(noise[at]) >> (2 * (x % 4))) & 3;
                ASSERT_EQ(got, want) << x << "," << y;
            }
        }
    }
}

// Larger than the screen: fitted into it (-fit: the picture's own box at
// the place, no margins); -size:WxH: into that size, any up to 640 x 240.
TEST(load, LargerOnesAndSizeGivenAreFitted)
{
    struct fit_case {
        int w, h;
        std::vector<std::string> options;
        int drawn_w, drawn_h;
    };
    const fit_case cases[] = {
        {1280, 240, {}, 640, 120},
        {1000, 1000, {}, 240, 240},
        {1000, 1000, {"-tall"}, 480, 240},
        {1280, 240, {"-fill"}, 640, 240},
        {200, 100, {"-size:100x50"}, 100, 50},
        {20, 10, {"-size:33x7", "-stretch"}, 33, 7},
    };
    for (const fit_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << (c.options.empty() ? "" : c.options[0]));
        test_screen screen;
        std::memset(screen.mem(), 0xAA, 65536);  // level 2 everywhere
        png_recipe r;
        r.width = c.w;
        r.height = c.h;
        r.color_type = PNG_COLOR_TYPE_GRAY;
        r.samples = [](int, int) { return std::vector<uint32_t>{0}; };  // black: level 3
        write_file(screen.file("in.png"), make_png(r));
        std::vector<std::string> args = c.options;
        args.push_back(screen.file("in.png"));
        const run_result res = load(screen, args);
        ASSERT_EQ(res.status, 0) << res.err;
        int drawn = 0, right = 0, below = 0;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (screen.level(x, y) == 3) {
                    ++drawn;
                    right = std::max(right, x + 1);
                    below = std::max(below, y + 1);
                }
            }
        }
        EXPECT_EQ(drawn, c.drawn_w * c.drawn_h);
        EXPECT_EQ(right, c.drawn_w);
        EXPECT_EQ(below, c.drawn_h);
    }
}

// Usage errors (status 1, the line then the usage) and a refused picture
// (status 2) leave the screen as it was: not even made.
TEST(load, RefusalsLeaveTheScreenAlone)
{
    temp_dir dir;
    write_file(dir.file("in.png"), level_png(8, 8));
    write_file(dir.file("bad.png"), "not a picture");
    const std::map<std::string, std::string> env{{"VEXA_SCREEN", dir.file("screen")}};
    struct refusal {
        std::vector<std::string> args;
        int status;
        std::string first_line;
    };
    const refusal cases[] = {
        {{dir.file("in.png"), "10"}, 1, "load: give a picture, and perhaps a column and a row"},
        {{}, 1, "load: give a picture, and perhaps a column and a row"},
        {{"-size:641x10", dir.file("in.png")}, 1, "load: -size takes a size WxH from 1x1 to 640x240, as in -size:320x200"},
        {{"-size:10x0", dir.file("in.png")}, 1, "load: -size takes a size WxH from 1x1 to 640x240, as in -size:320x200"},
        {{"-screen", dir.file("in.png")}, 1, "load: unknown option -screen"},
        {{"-fit", "-fill", dir.file("in.png")}, 1, "load: -fit, -fill and -stretch exclude each other"},
        {{dir.file("bad.png")}, 2, "bad.png"},
    };
    for (const refusal& c : cases) {
        std::vector<std::string> argv{"vexascreen", "load"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const run_result r = run_program(vexascreen_path(), argv, env);
        EXPECT_EQ(r.status, c.status) << c.first_line;
        EXPECT_NE(r.err.find(c.first_line), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("usage:") != std::string::npos, c.status == 1) << r.err;
        EXPECT_FALSE(file_exists(dir.file("screen"))) << c.first_line;
    }
}

}  // namespace
