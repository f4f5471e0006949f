// Sheets both ways: vexa2png -sheet lays vexa images out as one PNG (its
// layout held to a plain model, its labels to vexascreen text's glyphs),
// img2vexa -sheet cuts a sheet back into vexa files (exactly where a cell
// is the levels' greys, as img2vexa makes the cell alone otherwise).
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "png_maker.h"
#include "support/random_bytes.h"
#include "support/run.h"
#include "support/tempdir.h"

namespace {

const uint32_t GREY[4] = {255, 170, 85, 0};

run_result run(const std::string& prog, std::vector<std::string> args, const std::map<std::string, std::string>& env = {},
               const std::string& cwd = "")
{
    args.insert(args.begin(), prog);
    return run_program(program_path(prog), args, env, cwd);
}

std::string sh_quote(const std::string& s) { return "'" + s + "'"; }

int level_at(const std::string& vexa, int width, int x, int y)
{
    const int at = y * width + x;
    return (static_cast<uint8_t>(vexa[static_cast<std::size_t>(at / 4)]) >> (2 * (at % 4))) & 3;
}

// The files of a folder whose names begin with prefix.
std::set<std::string> files_in(const std::string& folder, const std::string& prefix)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0)
            names.insert(name);
    }
    return names;
}

// An RGB PNG of width x height whose pixel (x, y) is colour(x, y), 0xRRGGBB.
std::string rgb_png(int width, int height, const std::function<uint32_t(int, int)>& colour)
{
    png_recipe r;
    r.width = width;
    r.height = height;
    r.color_type = PNG_COLOR_TYPE_RGB;
    r.samples = [&](int x, int y) {
        const uint32_t c = colour(x, y);
        return std::vector<uint32_t>{c >> 16, (c >> 8) & 0xFF, c & 0xFF};
    };
    return make_png(r);
}

uint32_t grey_colour(int level) { return GREY[level] * 0x010101u; }

// --- vexa2png -sheet --------------------------------------------------------

struct image_size {
    int bytes, width, height;
};
constexpr image_size S48{576, 48, 48}, S32{256, 32, 32}, S64{384, 64, 24};

// The sheet as laid out by rule, in levels: cells of the largest image at
// the scale, gap pixels of level 1 between and around, each image at its
// cell's top left, the cells that no image takes white.
std::vector<int> model_sheet(const std::vector<std::string>& images, const std::vector<image_size>& sizes, int columns,
                             int gap, int scale, bool reverse, int* width, int* height)
{
    int cw = 0, ch = 0;
    for (const image_size& s : sizes)
        cw = std::max(cw, s.width * scale), ch = std::max(ch, s.height * scale);
    const int n = static_cast<int>(images.size());
    const int cols = std::min(columns, n), rows = (n + cols - 1) / cols;
    *width = gap + cols * (cw + gap);
    *height = gap + rows * (ch + gap);
    std::vector<int> levels(static_cast<std::size_t>(*width * *height), 1);
    for (int i = 0; i < rows * cols; ++i) {
        const int x0 = gap + (i % cols) * (cw + gap), y0 = gap + (i / cols) * (ch + gap);
        for (int y = 0; y < ch; ++y) {
            for (int x = 0; x < cw; ++x) {
                int level = 1;
                if (i >= n)
                    level = 0;
                else if (x < sizes[i].width * scale && y < sizes[i].height * scale)
                    level = level_at(images[i], sizes[i].width, x / scale, y / scale), level = reverse ? 3 - level : level;
                else
                    continue;
                levels[static_cast<std::size_t>((y0 + y) * *width + x0 + x)] = level;
            }
        }
    }
    return levels;
}

// Every pixel where the model says, for mixed sizes, more columns than
// files, a last row part empty, every gap from none, scales, -r, -indexed.
TEST(vexa2png_sheet, LaysTheImagesOutByTheGrid)
{
    struct layout_case {
        std::vector<image_size> sizes;
        int columns, gap, scale;
        std::vector<std::string> options;
    };
    const layout_case cases[] = {
        {{S32, S64}, 2, 2, 1, {}},
        {{S48, S32, S64}, 2, 0, 2, {"-r"}},
        {{S32}, 5, 3, 1, {}},
        {{S64, S48, S32, S32, S48}, 3, 1, 1, {"-indexed"}},
    };
    temp_dir dir;
    for (const layout_case& c : cases) {
        std::vector<std::string> args = {"-sheet:" + std::to_string(c.columns), "-gap:" + std::to_string(c.gap),
                                         "-scale:" + std::to_string(c.scale)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        std::vector<std::string> images;
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            images.push_back(random_bytes(static_cast<std::size_t>(c.sizes[i].bytes), static_cast<uint32_t>(40 + i)));
            write_file(dir.file("i" + std::to_string(i) + ".vxa"), images.back());
            args.push_back(dir.file("i" + std::to_string(i) + ".vxa"));
        }
        args.push_back(dir.file("sheet.png"));
        const run_result r = run("vexa2png", args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out + r.err, "");
        const std::string png = read_file(dir.file("sheet.png"));
        const bool indexed = !c.options.empty() && c.options[0] == "-indexed";
        EXPECT_EQ(png_color_type(png), indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_GRAY);
        EXPECT_EQ(png_bit_depth(png), 2);
        int w = 0, h = 0, want_w = 0, want_h = 0;
        const std::vector<uint8_t> greys = png_greys(png, &w, &h);
        const std::vector<int> want = model_sheet(images, c.sizes, c.columns, c.gap, c.scale,
                                                  !c.options.empty() && c.options[0] == "-r", &want_w, &want_h);
        ASSERT_EQ(w, want_w);
        ASSERT_EQ(h, want_h);
        int wrong = 0;
        for (std::size_t i = 0; i < want.size(); ++i)
            wrong += greys[i] != GREY[want[i]];
        EXPECT_EQ(wrong, 0) << c.sizes.size() << " images, " << c.columns << " columns";
    }
}

// A small hex font of its own: a glyph of 8 x 16 dots for each printable
// ASCII code, its rows made from the code.
std::string test_font()
{
    std::string font;
    for (unsigned code = 0x20; code < 0x7F; ++code) {
        char line[64];
        int at = std::snprintf(line, sizeof line, "%04X:", code);
        for (unsigned row = 0; row < 16; ++row)
            at += std::snprintf(line + at, sizeof line - static_cast<std::size_t>(at), "%02X", (code * 37 + row * 11) & 0xFF);
        font += std::string(line) + "\n";
    }
    return font;
}

// Each label under its cell is what vexascreen text draws of the name, in
// the same font; a label wider than the cells widens every column.
TEST(vexa2png_sheet, LabelsAreTheGlyphsOfVexascreenText)
{
    temp_dir dir;
    write_file(dir.file("font.hex"), test_font());
    const std::map<std::string, std::string> env = {{"VEXA_FONT", dir.file("font.hex")},
                                                    {"VEXA_SCREEN", dir.file("screen")}};
    const std::vector<std::string> names = {"a.vxa", "a-long-name.vxa"};
    for (const std::string& name : names)
        write_file(dir.file(name), random_bytes(576, 7));
    const run_result r =
        run("vexa2png", {"-sheet:2", "-gap:2", "-labels", dir.file(names[0]), dir.file(names[1]), dir.file("s.png")}, env);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    int w = 0, h = 0;
    const std::vector<uint8_t> greys = png_greys(read_file(dir.file("s.png")), &w, &h);
    const int column = 15 * 8;  // the longer name's width, past the 48 of the cells
    ASSERT_EQ(w, 2 + 2 * (column + 2));
    ASSERT_EQ(h, 2 + 48 + 16 + 2);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const run_result t = run("vexascreen", {"clear", "0"}, env);
        ASSERT_EQ(t.status, 0) << t.err;
        const run_result text = run("vexascreen", {"text", "0", "0", names[i]}, env);
        ASSERT_EQ(text.status, 0) << text.err;
        const std::string screen = read_file(dir.file("screen"));
        ASSERT_EQ(screen.size(), 65536u);
        const int x0 = 2 + static_cast<int>(i) * (column + 2), y0 = 2 + 48;
        int wrong = 0, dots = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < static_cast<int>(names[i].size()) * 8; ++x) {
                const int level = (static_cast<uint8_t>(screen[static_cast<std::size_t>(y * 256 + x / 4)]) >> (2 * (x % 4))) & 3;
                dots += level == 3;
                wrong += greys[static_cast<std::size_t>((y0 + y) * w + x0 + x)] != GREY[level];
            }
        }
        EXPECT_GT(dots, 0) << names[i];
        EXPECT_EQ(wrong, 0) << names[i];
    }
    // Beside the short label, its band is the gap's grey.
    EXPECT_EQ(greys[static_cast<std::size_t>((2 + 48) * w + 2 + 5 * 8)], GREY[1]);
}

// A file that cannot be read, a label without a font, a sheet past 2^28
// pixels: named, status 2, nothing written.
TEST(vexa2png_sheet, ABadInputOrAMissingFontWritesNothing)
{
    temp_dir dir;
    write_file(dir.file("a.vxa"), random_bytes(576, 1));
    write_file(dir.file("bad.vxa"), "12345");
    struct refusal_case {
        std::vector<std::string> args;
        std::string err;
    };
    std::vector<refusal_case> cases = {
        {{"-sheet:2", dir.file("a.vxa"), dir.file("bad.vxa"), dir.file("s.png")},
         dir.file("bad.vxa") + " is 5 bytes; a vexa file is 576, 256 or 384 bytes (a longer one is read as its first 576)\r\n"},
        {{"-sheet:2", dir.file("a.vxa"), dir.file("none.vxa"), dir.file("s.png")},
         "cannot open " + dir.file("none.vxa") + ": No such file or directory\r\n"},
        {{"-sheet:2", "-labels", dir.file("a.vxa"), dir.file("s.png")},
         "cannot read font " + dir.file("none.hex") + ": No such file or directory\r\nno glyphs from the font service\r\n"
         "cannot label " + dir.file("a.vxa") + "\r\n"},
    };
    for (const refusal_case& c : cases) {
        const run_result r = run("vexa2png", c.args, {{"VEXA_FONT", dir.file("none.hex")}});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(file_exists(dir.file("s.png")));
    }
    // 2,800 images of 512 x 192 pixels, 1,000 a row, apart by 64: 576064 x
    // 832.  Named from the folder, so that the command line stays within
    // what Windows passes on (32,767 characters).
    write_file(dir.file("w.vxa"), random_bytes(384, 2));
    std::vector<std::string> wide = {"-sheet:1000", "-scale:8", "-gap:64"};
    wide.insert(wide.end(), 2800, "w.vxa");
    wide.push_back("s.png");
    const run_result r = run("vexa2png", wide, {}, dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "s.png would be 576064 x 832 pixels, more than 268435456\r\n");
    EXPECT_FALSE(file_exists(dir.file("s.png")));
}

// --- img2vexa -sheet ------------------------------------------------------

// vexa2png -sheet -gap:0 and back: the same bytes at scale 1 and 2 and for
// each size; an empty image (and the cell no image took) left out, or kept.
TEST(img2vexa_sheet, CutsAVexa2pngSheetBackToTheSameBytes)
{
    struct trip_case {
        image_size size;
        int scale;
    };
    for (const trip_case c : {trip_case{S48, 1}, {S48, 2}, {S32, 3}, {S64, 1}}) {
        temp_dir dir;
        std::vector<std::string> images;
        std::vector<std::string> args = {"-sheet:3", "-gap:0", "-scale:" + std::to_string(c.scale)};
        for (int i = 0; i < 5; ++i) {
            images.push_back(i == 2 ? std::string(static_cast<std::size_t>(c.size.bytes), '\0')
                                    : random_bytes(static_cast<std::size_t>(c.size.bytes), static_cast<uint32_t>(i)));
            write_file(dir.file("i" + std::to_string(i) + ".vxa"), images.back());
            args.push_back(dir.file("i" + std::to_string(i) + ".vxa"));
        }
        args.push_back(dir.file("sheet.png"));
        ASSERT_EQ(run("vexa2png", args).status, 0);
        const std::string cell = std::to_string(c.size.width * c.scale) + "x" + std::to_string(c.size.height * c.scale);
        // 96x96 is 48x48 at 2: 32x32 at 3 is asked for by -size.
        std::vector<std::string> sizing;
        if (c.size.width == 32)
            sizing = {"-size:32x32"};
        for (const bool keep : {false, true}) {
            std::vector<std::string> cut = sizing;
            cut.push_back("-sheet:" + cell);
            if (keep)
                cut.push_back("-keep-empty");
            cut.insert(cut.end(), {dir.file("sheet.png"), dir.file(keep ? "k" : "c")});
            const run_result r = run("img2vexa", cut);
            ASSERT_EQ(r.status, 0) << cell << ": " << r.err;
            EXPECT_EQ(r.out + r.err, "");
            const std::string p = keep ? "k" : "c";
            const std::set<std::string> want =
                keep ? std::set<std::string>{p + "-1-1.vxa", p + "-1-2.vxa", p + "-1-3.vxa", p + "-2-1.vxa", p + "-2-2.vxa", p + "-2-3.vxa"}
                     : std::set<std::string>{p + "-1-1.vxa", p + "-1-2.vxa", p + "-2-1.vxa", p + "-2-2.vxa"};
            EXPECT_EQ(files_in(dir.path(), p + "-"), want) << cell;
            const char* places[] = {"-1-1", "-1-2", "-1-3", "-2-1", "-2-2"};
            for (int i = 0; i < 5; ++i) {
                if (i != 2 || keep) {
                    EXPECT_EQ(read_file(dir.file(p + places[i] + ".vxa")), images[static_cast<std::size_t>(i)]) << cell << " " << i;
                }
            }
            if (keep) {
                EXPECT_EQ(read_file(dir.file(p + "-2-3.vxa")), std::string(static_cast<std::size_t>(c.size.bytes), '\0'));
            }
        }
    }
}

// The levels' pattern of the img2vexa tests, for cells drawn here.
int pattern(int x, int y) { return (x + 3 * (y / 2) + (x / 5)) % 4; }

// A cell of other colours, a grey off the levels, or level greys whose
// blocks are not one level at the scale, comes out as img2vexa makes that
// cell alone at the size, under the options given; a cell of the levels'
// greys exactly.
TEST(img2vexa_sheet, ACellOfOtherColoursIsImg2vexasOwn)
{
    struct cell_case {
        const char* what;
        std::function<uint32_t(int, int)> colour;  // of the cell's pixel (x, y)
        bool exact;
    };
    const cell_case cells[] = {
        {"levels", [](int x, int y) { return grey_colour(pattern(x / 2, y / 2)); }, true},
        {"colours", [](int x, int y) { return static_cast<uint32_t>((x * 2) << 16 | (y * 2) << 8 | 0x40); }, false},
        {"one grey off", [](int x, int y) { return x == 7 && y == 9 ? 0xABABABu : grey_colour(pattern(x / 2, y / 2)); }, false},
        {"blocks mixed", [](int x, int y) { return grey_colour(pattern(x, y)); }, false},
    };
    temp_dir dir;
    const int n = static_cast<int>(std::size(cells));
    write_file(dir.file("sheet.png"), rgb_png(96 * n, 96, [&](int x, int y) { return cells[x / 96].colour(x % 96, y); }));
    // -r reverses both ways alike.
    for (const bool reverse : {false, true}) {
        std::vector<std::string> options = {"-dither:ordered", "-gamma:1.5"};
        if (reverse)
            options.push_back("-r");
        std::vector<std::string> args = options;
        args.insert(args.end(), {"-sheet:96x96", dir.file("sheet.png"), dir.file("c")});
        const run_result r = run("img2vexa", args);
        ASSERT_EQ(r.status, 0) << r.err;
        for (int i = 0; i < n; ++i) {
            const std::string got = read_file(dir.file("c-1-" + std::to_string(i + 1) + ".vxa"));
            if (cells[i].exact) {
                std::string want(576, '\0');
                for (int p = 0; p < 48 * 48; ++p) {
                    const int level = reverse ? 3 - pattern(p % 48, p / 48) : pattern(p % 48, p / 48);
                    want[static_cast<std::size_t>(p / 4)] = static_cast<char>(want[static_cast<std::size_t>(p / 4)] | level << (2 * (p % 4)));
                }
                EXPECT_EQ(got, want) << cells[i].what << (reverse ? " -r" : "");
                continue;
            }
            write_file(dir.file("alone.png"), rgb_png(96, 96, cells[i].colour));
            std::vector<std::string> alone = options;
            alone.insert(alone.end(), {"-size:48x48", dir.file("alone.png"), dir.file("alone.vxa")});
            ASSERT_EQ(run("img2vexa", alone).status, 0);
            EXPECT_EQ(got, read_file(dir.file("alone.vxa"))) << cells[i].what << (reverse ? " -r" : "");
        }
    }
}

// A sheet that is no whole number of cells, one past the memory bound, a
// cell of too many colours for -levels:rank: one line, status 2, no file.
TEST(img2vexa_sheet, ARefusedSheetWritesNothing)
{
    temp_dir dir;
    // Level greys but for a lower half of five greys.
    const auto five = [](int x, int y) { return y < 24 ? grey_colour(x % 4) : (x % 5) * 0x333333u; };
    // A row of cells past 256 MiB at 8 bytes a pixel: a grey PNG of rows of
    // zeros, made as a stream (the refusal comes from its header).
    const uint32_t wide = 48 * 14564;
    std::string ihdr(13, '\0');
    for (int k = 0; k < 4; ++k) {
        ihdr[static_cast<std::size_t>(k)] = static_cast<char>(wide >> (24 - 8 * k));
        ihdr[static_cast<std::size_t>(4 + k)] = static_cast<char>(48u >> (24 - 8 * k));
    }
    ihdr[8] = 8;  // 8-bit grey
    const std::string huge = std::string("\x89PNG\r\n\x1A\n", 8) + png_chunk("IHDR", ihdr) +
                             png_chunk("IDAT", zlib_stream("", 48 * (std::size_t{wide} + 1))) + png_chunk("IEND", "");
    struct refusal_case {
        std::string png;
        std::vector<std::string> options;
        std::string err;  // after the file's name
    };
    const refusal_case cases[] = {
        {rgb_png(100, 96, five), {"-sheet:48x48"}, " is 100 x 96 pixels: not a whole number of 48 x 48 cells\r\n"},
        {rgb_png(96, 100, five), {"-sheet:96x96"}, " is 96 x 100 pixels: not a whole number of 96 x 96 cells\r\n"},
        {rgb_png(64, 48, five), {"-sheet:64x24", "-levels:rank"},
         " cell 2-1 has more than 4 colours, the most that -levels:rank takes\r\n"},
        {huge, {"-sheet:48x48"}, " needs more than 256 MiB to read\r\n"},
    };
    for (const refusal_case& c : cases) {
        write_file(dir.file("s.png"), c.png);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {dir.file("s.png"), dir.file("c")});
        const run_result r = run("img2vexa", args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, dir.file("s.png") + c.err);
        EXPECT_EQ(files_in(dir.path(), "c-"), std::set<std::string>{});
    }
}

// Rows and columns are padded to the digits of the larger count.
TEST(img2vexa_sheet, NamesArePaddedToTheLargerCount)
{
    struct names_case {
        int rows, columns;
        std::string first, last;
    };
    for (const names_case& c : {names_case{9, 1, "c-1-1.vxa", "c-9-1.vxa"}, {10, 1, "c-01-01.vxa", "c-10-01.vxa"},
                                {2, 12, "c-01-01.vxa", "c-02-12.vxa"}}) {
        temp_dir dir;
        write_file(dir.file("s.png"), rgb_png(32 * c.columns, 32 * c.rows, [](int, int) { return 0u; }));
        const run_result r = run("img2vexa", {"-sheet:32x32", dir.file("s.png"), dir.file("c")});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::set<std::string> names = files_in(dir.path(), "c-");
        EXPECT_EQ(names.size(), static_cast<std::size_t>(c.rows * c.columns));
        EXPECT_EQ(*names.begin(), c.first);
        EXPECT_EQ(*names.rbegin(), c.last);
        EXPECT_EQ(read_file(dir.file(c.last)), std::string(256, '\xFF'));
    }
}

// Existing files are replaced; a file that cannot be written ends the run,
// those before it written and those after it not.
TEST(img2vexa_sheet, WritesInOrderUntilAFileFails)
{
    temp_dir dir;
    std::filesystem::create_directory(dir.file("sub"));
    write_file(dir.file("s.png"), rgb_png(96, 32, [](int x, int) { return grey_colour(1 + x / 32); }));
    write_file(dir.file("sub/c-1-1.vxa"), "old");
    run_result r = run("img2vexa", {"-sheet:32x32", dir.file("s.png"), dir.file("sub/c")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("sub/c-1-1.vxa")), std::string(256, '\x55'));
    EXPECT_EQ(read_file(dir.file("sub/c-1-3.vxa")), std::string(256, '\xFF'));

    std::filesystem::create_directory(dir.file("sub/d-1-2.vxa"));
    r = run("img2vexa", {"-sheet:32x32", dir.file("s.png"), dir.file("sub/d")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(dir.file("sub/d-1-2.vxa")), std::string::npos) << r.err;
    EXPECT_EQ(read_file(dir.file("sub/d-1-1.vxa")), std::string(256, '\x55'));
    EXPECT_FALSE(file_exists(dir.file("sub/d-1-3.vxa")));
}

// The sheet from standard input, through a pipe.
TEST(img2vexa_sheet_streams, TheSheetMayBeStandardInput)
{
    temp_dir dir;
    write_file(dir.file("s.png"), rgb_png(64, 48, [](int x, int y) { return grey_colour(y < 24 ? 3 : x % 4); }));
    const std::string cmd = "cat " + sh_quote(dir.file("s.png")) + " | " + sh_quote(program_path("img2vexa")) +
                            " -sheet:64x24 - " + sh_quote(dir.file("c"));
    const run_result r = run_program("/bin/sh", {"sh", "-c", cmd});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("c-1-1.vxa")), std::string(384, '\xFF'));
    std::string want(384, '\0');
    for (int p = 0; p < 64 * 24; ++p)
        want[static_cast<std::size_t>(p / 4)] = static_cast<char>(want[static_cast<std::size_t>(p / 4)] | (p % 4) << (2 * (p % 4)));
    EXPECT_EQ(read_file(dir.file("c-2-1.vxa")), want);
}

}  // namespace
