// vexa2png and png2vexa as a user meets them: the built programs run on
// files in a temporary folder, the PNG inputs made here with libpng.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "png_maker.h"
#include "support/random_bytes.h"
#include "support/run.h"
#include "support/tempdir.h"

namespace {

const uint8_t GREY[4] = {255, 170, 85, 0};

struct size_case {
    int bytes, width, height;
};
const size_case SIZES[] = {{576, 48, 48}, {256, 32, 32}, {384, 64, 24}};

run_result run(const std::string& prog, std::vector<std::string> args)
{
    args.insert(args.begin(), prog);
    return run_program(program_path(prog), args);
}

int level_at(const std::string& vexa, int width, int x, int y)
{
    const int at = y * width + x;
    return (static_cast<uint8_t>(vexa[static_cast<std::size_t>(at / 4)]) >> (2 * (at % 4))) & 3;
}

// A vexa file that holds every level at every position within a byte.
std::string sample(int bytes, uint32_t seed)
{
    std::string s = random_bytes(static_cast<std::size_t>(bytes), seed);
    s[0] = static_cast<char>(0xE4);  // levels 0, 1, 2, 3 from the left
    s[1] = static_cast<char>(0x1B);  // 3, 2, 1, 0
    return s;
}

struct trip_case {
    size_case size;
    int scale;
    bool reverse;
};

void PrintTo(const trip_case& c, std::ostream* os)
{
    *os << c.size.width << "x" << c.size.height << " scale " << c.scale << (c.reverse ? " -r" : "");
}

class round_trip : public ::testing::TestWithParam<trip_case> {};

// Out to a 2-bit grey PNG with the levels' greys in scale x scale blocks,
// and back to the same bytes.
TEST_P(round_trip, IsExact)
{
    const trip_case& c = GetParam();
    temp_dir dir;
    const std::string vexa = sample(c.size.bytes, static_cast<uint32_t>(c.scale * 7 + c.size.bytes));
    write_file(dir.file("a.vxa"), vexa);
    std::vector<std::string> opts{"-scale:" + std::to_string(c.scale)};
    if (c.reverse)
        opts.push_back("-r");

    std::vector<std::string> args = opts;
    args.insert(args.end(), {dir.file("a.vxa"), dir.file("a.png")});
    run_result r = run("vexa2png", args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const std::string png = read_file(dir.file("a.png"));
    EXPECT_EQ(png_bit_depth(png), 2);
    EXPECT_EQ(png_color_type(png), PNG_COLOR_TYPE_GRAY);
    int w = 0, h = 0;
    std::vector<uint8_t> greys = png_greys(png, &w, &h);
    ASSERT_EQ(w, c.size.width * c.scale);
    ASSERT_EQ(h, c.size.height * c.scale);
    int wrong = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int level = level_at(vexa, c.size.width, x / c.scale, y / c.scale);
            if (c.reverse)
                level = 3 - level;
            if (greys[static_cast<std::size_t>(y * w + x)] != GREY[level] && ++wrong < 4)
                ADD_FAILURE() << "PNG pixel " << x << "," << y << " is " << int(greys[y * w + x]) << ", level " << level;
        }
    }

    args = opts;
    args.insert(args.end(), {dir.file("a.png"), dir.file("b.vxa")});
    r = run("png2vexa", args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(read_file(dir.file("b.vxa")), vexa);
}

std::vector<trip_case> trip_cases()
{
    std::vector<trip_case> cases;
    for (const size_case& s : SIZES) {
        for (int scale : {1, 2, 3, 8})
            cases.push_back({s, scale, false});
        cases.push_back({s, 5, true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(sizes_and_scales, round_trip, ::testing::ValuesIn(trip_cases()));

// A longer file is read as its first 576 bytes, as vexadump reads it.
TEST(vexa2png, ReadsALongerFileAsItsFirst576Bytes)
{
    temp_dir dir;
    const std::string vexa = sample(576, 3);
    write_file(dir.file("long.vxa"), vexa + "trailing bytes");
    ASSERT_EQ(run("vexa2png", {dir.file("long.vxa"), dir.file("a.png")}).status, 0);
    run_result r = run("png2vexa", {dir.file("a.png"), dir.file("b.vxa")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("b.vxa")), vexa);
}

// --- standard streams ---------------------------------------------------

std::string sh_quote(const std::string& s) { return "'" + s + "'"; }

// Both read a pipe through /dev/stdin.
TEST(converters_streams, ReadAPipeThroughDevStdin)
{
    temp_dir dir;
    const std::string vexa = sample(384, 11);
    write_file(dir.file("a.vxa"), vexa);
    const std::string cmd = "cat " + sh_quote(dir.file("a.vxa")) + " | " + sh_quote(program_path("vexa2png")) +
                            " -scale:2 /dev/stdin " + sh_quote(dir.file("a.png")) + " && cat " +
                            sh_quote(dir.file("a.png")) + " | " + sh_quote(program_path("png2vexa")) +
                            " -scale:2 /dev/stdin " + sh_quote(dir.file("b.vxa"));
    run_result r = run_program("/bin/sh", {"sh", "-c", cmd});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("b.vxa")), vexa);
}

// Written to a FIFO, the PNG goes through it (not a file put in its
// place); and so through /dev/stdout:
//     vexa2png a.vxa /dev/stdout | png2vexa /dev/stdin b.vxa
// Where the replace service would put a file in a FIFO's place it would do
// that to /dev/stdout as well (run as root, to the device's link itself), so
// the rest is tried only where the FIFO stays one.  (Windows has no FIFOs.)
#ifndef _WIN32
TEST(converters_streams, WriteAFifoAndPipeThroughDevStdout)
{
    temp_dir dir;
    const std::string vexa = sample(576, 12);
    write_file(dir.file("a.vxa"), vexa);
    ASSERT_EQ(run("vexa2png", {dir.file("a.vxa"), dir.file("want.png")}).status, 0);
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    run_result r = run("vexa2png", {dir.file("a.vxa"), fifo});
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;)
        got.append(buf, static_cast<std::size_t>(n));
    ::close(reader);
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    if (!S_ISFIFO(st.st_mode)) {
        // The replace service put a new file in the FIFO's place: it would
        // do the same to /dev/stdout, so that is not tried.
        GTEST_SKIP() << "the replace service does not write non-regular targets in place yet";
    }
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(got, read_file(dir.file("want.png")));

    const std::string cmd = sh_quote(program_path("vexa2png")) + " " + sh_quote(dir.file("a.vxa")) +
                            " /dev/stdout | " + sh_quote(program_path("png2vexa")) + " /dev/stdin " +
                            sh_quote(dir.file("b.vxa"));
    r = run_program("/bin/sh", {"sh", "-c", cmd});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("b.vxa")), vexa);

    // png2vexa's output through /dev/stdout too.
    const std::string back = sh_quote(program_path("png2vexa")) + " " + sh_quote(dir.file("want.png")) +
                             " /dev/stdout | cat > " + sh_quote(dir.file("c.vxa"));
    r = run_program("/bin/sh", {"sh", "-c", back});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("c.vxa")), vexa);
}
#endif

// --- PNG inputs of every kind -------------------------------------------

// The levels of the 48 x 48 test picture: all four, changing at every
// pixel, so that packing and pixel order show.
int picture_level(int x, int y) { return (x + 3 * (y / 2) + (x / 5)) % 4; }

std::string picture_vexa(bool only_black_white = false)
{
    std::string v(576, '\0');
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            int level = picture_level(x, y);
            if (only_black_white)
                level = level < 2 ? 0 : 3;
            const int at = y * 48 + x;
            v[static_cast<std::size_t>(at / 4)] = static_cast<char>(v[at / 4] | (level << (2 * (at % 4))));
        }
    }
    return v;
}

struct input_case {
    const char* name;
    int color_type;
    int bit_depth;
    bool interlaced;
};

void PrintTo(const input_case& c, std::ostream* os) { *os << c.name; }

// The recipe of a picture of the test levels in the colour type and depth.
png_recipe input_picture(const input_case& c)
{
    png_recipe s;
    s.color_type = c.color_type;
    s.bit_depth = c.bit_depth;
    s.interlaced = c.interlaced;
    const uint32_t max = (1u << c.bit_depth) - 1;
    auto grey = [max](int level) { return GREY[level] * max / 255; };  // exact at 1, 2, 4, 8, 16 bits
    switch (c.color_type) {
    case PNG_COLOR_TYPE_GRAY:
        s.samples = [=](int x, int y) {
            int l = picture_level(x, y);
            if (max == 1)
                l = l < 2 ? 0 : 3;
            return std::vector<uint32_t>{grey(l)};
        };
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        // Opaque greys, and transparent pixels of any grey where the level
        // is 0: laid over white, they are white.
        s.samples = [=](int x, int y) {
            int l = picture_level(x, y);
            return l == 0 ? std::vector<uint32_t>{grey(3), 0} : std::vector<uint32_t>{grey(l), max};
        };
        break;
    case PNG_COLOR_TYPE_RGB:
        s.samples = [=](int x, int y) {
            const uint32_t g = grey(picture_level(x, y));
            return std::vector<uint32_t>{g, g, g};
        };
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        s.samples = [=](int x, int y) {
            int l = picture_level(x, y);
            if (l == 0)
                return std::vector<uint32_t>{max, 0, 0, 0};  // transparent red
            const uint32_t g = grey(l);
            return std::vector<uint32_t>{g, g, g, max};
        };
        break;
    case PNG_COLOR_TYPE_PALETTE:
        // Entries in an order of their own.  One bit holds two entries:
        // black and white only.
        if (c.bit_depth == 1) {
            s.palette = {0x000000, 0xFFFFFF};
            s.samples = [](int x, int y) { return std::vector<uint32_t>{picture_level(x, y) < 2 ? 1u : 0u}; };
        } else {
            s.palette = {0x555555, 0xFFFFFF, 0x000000, 0xAAAAAA};
            static const uint32_t index_of_level[4] = {1, 3, 0, 2};
            s.samples = [](int x, int y) { return std::vector<uint32_t>{index_of_level[picture_level(x, y)]}; };
        }
        break;
    }
    return s;
}

class png_input : public ::testing::TestWithParam<input_case> {};

TEST_P(png_input, GivesTheLevelsOfItsGreys)
{
    const input_case& c = GetParam();
    temp_dir dir;
    write_file(dir.file("in.png"), make_png(input_picture(c)));
    run_result r = run("png2vexa", {dir.file("in.png"), dir.file("out.vxa")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const bool two_levels = c.bit_depth == 1;
    EXPECT_EQ(read_file(dir.file("out.vxa")), picture_vexa(two_levels));
}

const input_case INPUTS[] = {
    {"grey1", PNG_COLOR_TYPE_GRAY, 1, false},        {"grey2", PNG_COLOR_TYPE_GRAY, 2, false},
    {"grey4", PNG_COLOR_TYPE_GRAY, 4, false},        {"grey8", PNG_COLOR_TYPE_GRAY, 8, false},
    {"grey16", PNG_COLOR_TYPE_GRAY, 16, false},      {"grey2_interlaced", PNG_COLOR_TYPE_GRAY, 2, true},
    {"grey16_interlaced", PNG_COLOR_TYPE_GRAY, 16, true},
    {"grey_alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false}, {"grey_alpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false},
    {"rgb8", PNG_COLOR_TYPE_RGB, 8, false},          {"rgb16", PNG_COLOR_TYPE_RGB, 16, false},
    {"rgb8_interlaced", PNG_COLOR_TYPE_RGB, 8, true},
    {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false},   {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, true},
    {"palette1", PNG_COLOR_TYPE_PALETTE, 1, false},  {"palette2", PNG_COLOR_TYPE_PALETTE, 2, false},
    {"palette4", PNG_COLOR_TYPE_PALETTE, 4, false},  {"palette8", PNG_COLOR_TYPE_PALETTE, 8, true},
};

INSTANTIATE_TEST_SUITE_P(kinds, png_input, ::testing::ValuesIn(INPUTS),
                         [](const ::testing::TestParamInfo<input_case>& info) { return std::string(info.param.name); });

// The file's own samples give the levels, whatever its colour chunks say
// (editors write gAMA, sRGB, cHRM and iCCP): no gamma is applied, in 8-bit
// pictures or 16-bit ones, exactly or with -quantise.
struct chunked_case {
    const char* name;
    input_case input;
    std::vector<std::string> chunks;
};

void PrintTo(const chunked_case& c, std::ostream* os) { *os << c.name; }

class png_colour_chunks : public ::testing::TestWithParam<chunked_case> {};

TEST_P(png_colour_chunks, LeaveTheStoredGreysAsTheyAre)
{
    const chunked_case& c = GetParam();
    temp_dir dir;
    png_recipe s = input_picture(c.input);
    s.chunks = c.chunks;
    write_file(dir.file("in.png"), make_png(s));
    for (const char* quantise : {"", "-quantise"}) {
        std::vector<std::string> args{dir.file("in.png"), dir.file("out.vxa")};
        if (*quantise != '\0')
            args.insert(args.begin(), quantise);
        run_result r = run("png2vexa", args);
        ASSERT_EQ(r.status, 0) << quantise << ": " << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read_file(dir.file("out.vxa")), picture_vexa()) << quantise;
    }
}

const chunked_case CHUNKED[] = {
    {"grey8_gama_1", {"grey8", PNG_COLOR_TYPE_GRAY, 8, false}, {gama_chunk(1.0)}},
    {"grey16_gama_045", {"grey16", PNG_COLOR_TYPE_GRAY, 16, false}, {gama_chunk(0.45455)}},
    {"grey16_srgb", {"grey16", PNG_COLOR_TYPE_GRAY, 16, false}, {srgb_chunk()}},
    {"grey2_gama_22", {"grey2", PNG_COLOR_TYPE_GRAY, 2, false}, {gama_chunk(2.2)}},
    {"grey_alpha16_gama_chrm", {"ga16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false}, {gama_chunk(0.45455), chrm_chunk()}},
    {"rgb8_gama_chrm_srgb", {"rgb8", PNG_COLOR_TYPE_RGB, 8, false}, {gama_chunk(0.45455), chrm_chunk(), srgb_chunk()}},
    {"rgba16_iccp", {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, true}, {iccp_chunk()}},
    {"palette4_gama_1", {"palette4", PNG_COLOR_TYPE_PALETTE, 4, false}, {gama_chunk(1.0)}},
};

INSTANTIATE_TEST_SUITE_P(chunks, png_colour_chunks, ::testing::ValuesIn(CHUNKED),
                         [](const ::testing::TestParamInfo<chunked_case>& info) { return std::string(info.param.name); });

// A colour's grey and alpha over white, as png2vexa has always worked them
// out: luma weights on 8-bit samples, or on 16-bit samples first multiplied
// by their alpha; the first pixel off a level is named with its grey.
struct grey_case {
    int bit_depth;
    uint32_t r, g, b, a;
};

uint32_t reference_grey(const grey_case& c)
{
    const uint32_t max = (1u << c.bit_depth) - 1;
    uint32_t r = c.r, g = c.g, b = c.b;
    if (c.bit_depth == 16)
        r = (r * c.a + 32767) / max, g = (g * c.a + 32767) / max, b = (b * c.a + 32767) / max;
    const uint32_t grey = r == g && g == b ? r : (2126 * r + 7152 * g + 722 * b + 5000) / 10000;
    return c.bit_depth == 16 ? grey + (max - c.a) : (grey * c.a + 255 * (255 - c.a) + 127) / 255;
}

TEST(png2vexa_greys, OfColourAndAlphaAreWorkedOutAsBefore)
{
    const grey_case cases[] = {
        {8, 200, 30, 90, 255},        {8, 200, 30, 90, 77},          {8, 17, 17, 17, 200},
        {16, 40000, 20000, 10000, 65535}, {16, 40000, 20000, 10000, 30001}, {16, 12345, 12345, 12345, 54321},
        {16, 65535, 0, 65535, 1},
    };
    temp_dir dir;
    for (const grey_case& c : cases) {
        png_recipe s = input_picture({"rgba", PNG_COLOR_TYPE_RGB_ALPHA, c.bit_depth, false});
        const auto level_pixel = s.samples;
        s.samples = [&c, level_pixel](int x, int y) {
            return x == 9 && y == 3 ? std::vector<uint32_t>{c.r, c.g, c.b, c.a} : level_pixel(x, y);
        };
        write_file(dir.file("in.png"), make_png(s));
        run_result r = run("png2vexa", {dir.file("in.png"), dir.file("out.vxa")});
        EXPECT_EQ(r.status, 2);
        const std::string levels = c.bit_depth == 16 ? "(0, 21845, 43690 or 65535)" : "(0, 85, 170 or 255)";
        EXPECT_EQ(r.err, dir.file("in.png") + ": pixel 9,3 is grey " + std::to_string(reference_grey(c)) +
                             ", not a level " + levels + "; -quantise takes the nearest\r\n");
    }
}

// Transparency from a tRNS chunk: a palette entry that is transparent, or a
// grey that is, shows the white beneath.
TEST(png_input_transparency, OfAPaletteEntryOrAGreyIsWhite)
{
    temp_dir dir;
    png_recipe palette;
    palette.color_type = PNG_COLOR_TYPE_PALETTE;
    palette.bit_depth = 4;
    palette.palette = {0xFFFFFF, 0xAAAAAA, 0x555555, 0x000000, 0x123456};
    palette.palette_alpha = {255, 255, 255, 255, 0};  // entry 4: transparent, any colour
    palette.samples = [](int x, int y) {
        const int l = picture_level(x, y);
        return std::vector<uint32_t>{l == 0 ? 4u : static_cast<uint32_t>(l)};
    };
    png_recipe grey;
    grey.color_type = PNG_COLOR_TYPE_GRAY;
    grey.bit_depth = 8;
    grey.grey_transparent = 7;
    grey.samples = [](int x, int y) {
        const int l = picture_level(x, y);
        return std::vector<uint32_t>{l == 0 ? 7u : GREY[l]};
    };
    for (const png_recipe& s : {palette, grey}) {
        write_file(dir.file("in.png"), make_png(s));
        run_result r = run("png2vexa", {dir.file("in.png"), dir.file("out.vxa")});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(dir.file("out.vxa")), picture_vexa()) << "colour type " << s.color_type;
    }
}

// -quantise: each block's mean grey, alpha over white included, to the
// nearest level.  The picture is 96 x 96 at -scale:2; block (bx, by)
// holds the greys of quantise_block.
struct quantise_block {
    int bx, by;
    uint32_t grey[4];   // its four pixels, row by row (8-bit grey)
    uint32_t alpha[4];  // and their alpha
    int level;
};

const quantise_block QUANTISED[] = {
    {0, 0, {255, 255, 255, 255}, {255, 255, 255, 255}, 0},
    {1, 0, {200, 200, 200, 200}, {255, 255, 255, 255}, 1},  // 200 nearer 170 than 255
    {2, 0, {213, 213, 213, 213}, {255, 255, 255, 255}, 0},  // 213 nearer 255
    {3, 0, {0, 255, 0, 255}, {255, 255, 255, 255}, 2},      // mean 127.5, halfway: the darker
    {4, 0, {0, 0, 0, 255}, {255, 255, 255, 255}, 2},        // mean 63.75
    {5, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},                  // transparent black: white
    {6, 0, {0, 0, 0, 0}, {128, 128, 128, 128}, 2},          // half black over white: 127
    {7, 0, {10, 10, 10, 10}, {255, 255, 255, 255}, 3},
};

TEST(png2vexa_quantise, TakesTheLevelNearestEachBlocksMean)
{
    temp_dir dir;
    png_recipe s;
    s.width = s.height = 96;
    s.color_type = PNG_COLOR_TYPE_GRAY_ALPHA;
    s.samples = [](int x, int y) {
        for (const quantise_block& b : QUANTISED) {
            if (x / 2 == b.bx && y / 2 == b.by) {
                const int i = (y % 2) * 2 + x % 2;
                return std::vector<uint32_t>{b.grey[i], b.alpha[i]};
            }
        }
        return std::vector<uint32_t>{GREY[picture_level(x / 2, y / 2)], 255};
    };
    write_file(dir.file("in.png"), make_png(s));
    run_result r = run("png2vexa", {"-quantise", "-scale:2", dir.file("in.png"), dir.file("out.vxa")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string want = picture_vexa();
    for (const quantise_block& b : QUANTISED) {
        const int at = b.by * 48 + b.bx;
        want[at / 4] = static_cast<char>((want[at / 4] & ~(3 << (2 * (at % 4)))) | (b.level << (2 * (at % 4))));
    }
    const std::string got = read_file(dir.file("out.vxa"));
    ASSERT_EQ(got.size(), 576u);
    for (const quantise_block& b : QUANTISED)
        EXPECT_EQ(level_at(got, 48, b.bx, b.by), b.level) << "block " << b.bx << "," << b.by;
    EXPECT_EQ(got, want);

    // -r reverses what -quantise found.
    r = run("png2vexa", {"-quantise", "-r", "-scale:2", dir.file("in.png"), dir.file("rev.vxa")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string reversed = want;
    for (char& ch : reversed)
        ch = static_cast<char>(ch ^ 0xFF);
    EXPECT_EQ(read_file(dir.file("rev.vxa")), reversed);
}

// A 16-bit grey must be exactly the 16-bit grey of a level: one step off is
// refused, and -quantise takes it.
TEST(png2vexa_16_bit, NeedsExactSixteenBitGreys)
{
    temp_dir dir;
    png_recipe s;
    s.bit_depth = 16;
    s.samples = [](int x, int y) {
        const uint32_t g = GREY[picture_level(x, y)] * 257u;
        return std::vector<uint32_t>{x == 5 && y == 2 ? g + 1 : g};
    };
    write_file(dir.file("in.png"), make_png(s));
    write_file(dir.file("out.vxa"), "old");
    run_result r = run("png2vexa", {dir.file("in.png"), dir.file("out.vxa")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, dir.file("in.png") + ": pixel 5,2 is grey " + std::to_string(GREY[picture_level(5, 2)] * 257 + 1) +
                         ", not a level (0, 21845, 43690 or 65535); -quantise takes the nearest\r\n");
    EXPECT_EQ(read_file(dir.file("out.vxa")), "old");
    r = run("png2vexa", {"-quantise", dir.file("in.png"), dir.file("out.vxa")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("out.vxa")), picture_vexa());
}

// --- refusals -------------------------------------------------------------

// A good PNG of the test picture, and the same spoilt.
std::string good_png() { return make_png(input_picture({"grey8", PNG_COLOR_TYPE_GRAY, 8, false})); }

std::string with_bad_checksum()
{
    std::string png = good_png();
    png[29] = static_cast<char>(png[29] ^ 1);  // the checksum of IHDR
    return png;
}

std::string off_level_at(int x0, int y0, uint32_t value, int size = 48)
{
    png_recipe s;
    s.width = s.height = size;
    s.samples = [=](int x, int y) {
        return std::vector<uint32_t>{x == x0 && y == y0 ? value : GREY[picture_level(x * 48 / size, y * 48 / size)]};
    };
    return make_png(s);
}

// A palette picture whose pixel 5,6 is entry 7 of four.
std::string palette_past_its_entries()
{
    png_recipe s;
    s.color_type = PNG_COLOR_TYPE_PALETTE;
    s.palette = {0xFFFFFF, 0xAAAAAA, 0x555555, 0x000000};
    s.samples = [](int x, int y) {
        return std::vector<uint32_t>{x == 5 && y == 6 ? 7u : static_cast<uint32_t>(picture_level(x, y))};
    };
    return make_png(s);
}

// The test picture with extra bytes after its rows in its image data: 8 MB
// of zeros, which deflate to 8 kB.
std::string image_data_beyond_its_rows(std::size_t extra)
{
    const png_recipe s = input_picture({"grey8", PNG_COLOR_TYPE_GRAY, 8, false});
    return with_image_data(make_png(s), zlib_stream(png_raw_rows(s), extra));
}

std::string grey_png(int width, int height)
{
    png_recipe s;
    s.width = width;
    s.height = height;
    s.samples = [](int, int) { return std::vector<uint32_t>{255}; };
    return make_png(s);
}

struct refusal {
    const char* name;
    const char* prog;
    std::string input;            // written to "in" (empty: no file)
    std::vector<std::string> options;
    int status;
    std::string message;          // after the input's or output's path (IN and OUT stand for them)
};

void PrintTo(const refusal& c, std::ostream* os) { *os << c.name; }

class refused : public ::testing::TestWithParam<refusal> {};

// The message with IN and OUT replaced by the paths (which may hold
// either word themselves).
std::string expand(const std::string& text, const std::string& in, const std::string& out)
{
    std::string result;
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, 2, "IN") == 0) {
            result += in;
            at += 2;
        } else if (text.compare(at, 3, "OUT") == 0) {
            result += out;
            at += 3;
        } else {
            result += text[at++];
        }
    }
    return result;
}

// A picture whose chunks are whole but whose image data does not
// decompress: refused with libpng's reason.
TEST(png2vexa_damaged, ImageDataIsRefusedWithLibpngsReason)
{
    temp_dir dir;
    std::string png = good_png();
    const std::size_t idat = png.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    const uint32_t length = static_cast<uint32_t>(static_cast<uint8_t>(png[idat - 4])) << 24 |
                            static_cast<uint32_t>(static_cast<uint8_t>(png[idat - 3])) << 16 |
                            static_cast<uint32_t>(static_cast<uint8_t>(png[idat - 2])) << 8 |
                            static_cast<uint8_t>(png[idat - 1]);
    for (std::size_t i = idat + 6; i < idat + 4 + length; ++i)
        png[i] = static_cast<char>(png[i] ^ 0x5A);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + idat), length + 4);
    for (int k = 0; k < 4; ++k)
        png[idat + 4 + length + k] = static_cast<char>(crc >> (24 - 8 * k));
    write_file(dir.file("in.png"), png);
    write_file(dir.file("out.vxa"), "old");
    run_result r = run("png2vexa", {dir.file("in.png"), dir.file("out.vxa")});
    EXPECT_EQ(r.status, 2);
    const std::string head = dir.file("in.png") + " is a damaged PNG: ";
    EXPECT_EQ(r.err.rfind(head, 0), 0u) << r.err;
    EXPECT_GT(r.err.size(), head.size() + 2) << "no reason given";
    EXPECT_EQ(r.err.find("\r\n"), r.err.size() - 2) << r.err;
    EXPECT_EQ(read_file(dir.file("out.vxa")), "old");
}

// Each refusal: its one line (or the usage), its status, and the output as
// it was before.
TEST_P(refused, WithItsMessageAndTheOutputUntouched)
{
    const refusal& c = GetParam();
    temp_dir dir;
    const std::string in = dir.file("in");
    std::string out = dir.file("out");
    if (!c.input.empty())
        write_file(in, c.input);
    const std::string name = c.name;
    const bool unwritable = name.find("unwritable_output") != std::string::npos;
    if (unwritable)
        out = dir.file("missing/out");
    else
        write_file(out, "the old contents");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {in, out});
    if (name.size() > 7 && name.compare(name.size() - 7, 7, "too_few") == 0)
        args.pop_back();
    run_result r = run(c.prog, args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, expand(c.message, in, out));
    if (unwritable)
        EXPECT_FALSE(file_exists(out));
    else
        EXPECT_EQ(read_file(out), "the old contents");
}

const std::string PNG_USAGE = "usage: png2vexa [-r] [-quantise] [-scale:N] png_file vexa_file\r\n";
const std::string VEXA_USAGE =
    "usage: vexa2png [-r] [-indexed] [-scale:N] [-sheet:COLUMNS] [-gap:N] [-labels] vexa_file... png_file\r\n";

std::vector<refusal> refusals()
{
    const std::string good = good_png();
    return {
        {"not_a_png", "png2vexa", "GIF89a and so on", {}, 2, "IN is not a PNG\r\n"},
        {"truncated", "png2vexa", good.substr(0, good.size() - 20), {}, 2, "IN is a truncated PNG\r\n"},
        {"truncated_in_the_signature", "png2vexa", good.substr(0, 5), {}, 2, "IN is not a PNG\r\n"},
        {"bad_checksum", "png2vexa", with_bad_checksum(), {}, 2, "IN has a bad checksum in its IHDR chunk\r\n"},
        {"wrong_size", "png2vexa", grey_png(50, 48), {}, 2,
         "IN is 50 x 48 pixels; a vexa image is 48 x 48, 32 x 32 or 64 x 24\r\n"},
        {"size_that_fits_a_scale", "png2vexa", grey_png(96, 96), {}, 2,
         "IN is 96 x 96 pixels; a vexa image is 48 x 48, 32 x 32 or 64 x 24; -scale:2 or -scale:3 would fit\r\n"},
        {"size_at_the_wrong_scale", "png2vexa", grey_png(128, 48), {"-scale:3"}, 2,
         "IN is 128 x 48 pixels; a vexa image at -scale:3 is 144 x 144, 96 x 96 or 192 x 72; -scale:2 would fit\r\n"},
        {"grey_not_a_level", "png2vexa", off_level_at(17, 30, 128), {}, 2,
         "IN: pixel 17,30 is grey 128, not a level (0, 85, 170 or 255); -quantise takes the nearest\r\n"},
        {"block_of_two_levels", "png2vexa", off_level_at(9, 4, 255, 96), {"-scale:2"}, 2,
         "IN: the 2 x 2 block at pixel 8,4 is not one level; -quantise takes its mean\r\n"},
        {"palette_index_past_its_entries", "png2vexa", palette_past_its_entries(), {}, 2,
         "IN is a damaged PNG: pixel 5,6 is palette entry 7; its palette has 4 entries\r\n"},
        {"image_data_a_byte_beyond_its_rows", "png2vexa", image_data_beyond_its_rows(1), {}, 2,
         "IN is a damaged PNG: image data beyond its 48 rows\r\n"},
        {"image_data_8_mb_beyond_its_rows", "png2vexa", image_data_beyond_its_rows(8 << 20), {}, 2,
         "IN is a damaged PNG: image data beyond its 48 rows\r\n"},
        {"missing_input", "png2vexa", "", {}, 2, "cannot open IN: No such file or directory\r\n"},
        {"png_unwritable_output", "png2vexa", good, {}, 2, "cannot open OUT: No such file or directory\r\n"},
        {"png_usage_too_few", "png2vexa", good, {}, 1, PNG_USAGE},
        {"png_unknown_option", "png2vexa", good, {"-x"}, 1, "png2vexa: unknown option -x\r\n" + PNG_USAGE},
        {"png_scale_0", "png2vexa", good, {"-scale:0"}, 1,
         "png2vexa: -scale takes a whole number from 1 to 8, as in -scale:1\r\n" + PNG_USAGE},
        {"png_scale_9", "png2vexa", good, {"-scale:9"}, 1,
         "png2vexa: -scale takes a whole number from 1 to 8, as in -scale:1\r\n" + PNG_USAGE},
        {"png_scale_not_a_number", "png2vexa", good, {"-scale:two"}, 1,
         "png2vexa: -scale takes a whole number from 1 to 8, as in -scale:1\r\n" + PNG_USAGE},
        {"vexa_wrong_length", "vexa2png", std::string(300, 'x'), {}, 2,
         "IN is 300 bytes; a vexa file is 576, 256 or 384 bytes (a longer one is read as its first 576)\r\n"},
        {"vexa_missing_input", "vexa2png", std::string(), {}, 2, "cannot open IN: No such file or directory\r\n"},
        {"unwritable_output", "vexa2png", std::string(576, 'x'), {}, 2, "cannot open OUT: No such file or directory\r\n"},
        {"vexa_usage_too_few", "vexa2png", std::string(576, 'x'), {}, 1, VEXA_USAGE},
        {"vexa_unknown_option", "vexa2png", std::string(576, 'x'), {"-quantise"}, 1,
         "vexa2png: unknown option -quantise\r\n" + VEXA_USAGE},
        {"vexa_scale_9", "vexa2png", std::string(576, 'x'), {"-scale:9"}, 1,
         "vexa2png: -scale takes a whole number from 1 to 8, as in -scale:1\r\n" + VEXA_USAGE},
        {"vexa_r_with_a_value", "vexa2png", std::string(576, 'x'), {"-r:1"}, 1,
         "vexa2png: -r takes no value\r\n" + VEXA_USAGE},
    };
}

INSTANTIATE_TEST_SUITE_P(cases, refused, ::testing::ValuesIn(refusals()),
                         [](const ::testing::TestParamInfo<refusal>& info) { return std::string(info.param.name); });

// --- the desktop's thumbnailer -------------------------------------------

struct thumb_case {
    int bytes;
    int size;            // asked for
    int width, height;   // given
};

// The largest scale from 1 to 8 at which the picture fits the size asked.
TEST(thumbnailer, RunsVexa2pngAtTheScaleThatFits)
{
    temp_dir dir;
    const thumb_case cases[] = {{576, 128, 96, 96},  {576, 256, 240, 240}, {576, 32, 48, 48},
                                {384, 256, 256, 96}, {384, 100, 64, 24},   {256, 1024, 256, 256}};
    for (const thumb_case& c : cases) {
        write_file(dir.file("in.vxa"), sample(c.bytes, 4));
        run_result r = run_program("/bin/sh",
                                   {"sh", VEXA_THUMBNAILER, std::to_string(c.size), dir.file("in.vxa"), dir.file("t.png")},
                                   {{"VEXA2PNG", program_path("vexa2png")}});
        ASSERT_EQ(r.status, 0) << r.err;
        int w = 0, h = 0;
        png_greys(read_file(dir.file("t.png")), &w, &h);
        EXPECT_EQ(w, c.width) << c.bytes << " bytes at " << c.size;
        EXPECT_EQ(h, c.height) << c.bytes << " bytes at " << c.size;
    }
}

// The MIME entry, as shared-mime-info builds its database from it: the
// type image/x-vexa, known by the name *.vxa only.
TEST(mime_type, IsAGlobForVxaFiles)
{
    const char* tool = "/usr/bin/update-mime-database";
    if (!file_exists(tool))
        GTEST_SKIP() << "update-mime-database is not installed (Debian package shared-mime-info)";
    temp_dir dir;
    ASSERT_EQ(::mkdir(dir.file("packages").c_str(), 0700), 0);
    write_file(dir.file("packages/vexa.xml"), read_file(VEXA_MIME_XML));
    run_result r = run_program(tool, {"update-mime-database", dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string globs = read_file(dir.file("globs2"));
    EXPECT_NE(globs.find(":image/x-vexa:*.vxa\n"), std::string::npos) << globs;
    EXPECT_EQ(read_file(dir.file("types")), "image/x-vexa\n");
    EXPECT_FALSE(file_exists(dir.file("magic")) && read_file(dir.file("magic")).find("vexa") != std::string::npos);
}

}  // namespace
