// img2vexa as a user meets it: the built program on PNGs and JPEGs made
// here (with libpng and libjpeg), files and standard streams, refusals and
// usage errors.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "png_maker.h"
#include "support/run.h"
#include "support/tempdir.h"
#ifdef VEXA_TEST_JPEG
#include "jpeg_maker.h"
#endif

namespace {

const uint32_t GREY[4] = {255, 170, 85, 0};

run_result img2vexa(std::vector<std::string> args)
{
    args.insert(args.begin(), "img2vexa");
    return run_program(program_path("img2vexa"), args);
}

std::string sh_quote(const std::string& s) { return "'" + s + "'"; }

int level_at(const std::string& vexa, int width, int x, int y)
{
    const int at = y * width + x;
    return (static_cast<uint8_t>(vexa[static_cast<std::size_t>(at / 4)]) >> (2 * (at % 4))) & 3;
}

// The levels of a test picture: all four, changing at every pixel.
int picture_level(int x, int y) { return (x + 3 * (y / 2) + (x / 5)) % 4; }

// The vexa file of picture_level at width x height.
std::string picture_vexa(int width, int height)
{
    std::string v(static_cast<std::size_t>(width * height / 4), '\0');
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int at = y * width + x;
            v[static_cast<std::size_t>(at / 4)] = static_cast<char>(v[static_cast<std::size_t>(at / 4)] | picture_level(x, y) << (2 * (at % 4)));
        }
    }
    return v;
}

std::string grey_png(int width, int height, const std::function<uint32_t(int, int)>& grey)
{
    png_recipe r;
    r.width = width;
    r.height = height;
    r.color_type = PNG_COLOR_TYPE_GRAY;
    r.bit_depth = 8;
    r.samples = [&](int x, int y) { return std::vector<uint32_t>{grey(x, y)}; };
    return make_png(r);
}

std::string level_png(int width, int height)
{
    return grey_png(width, height, [](int x, int y) { return GREY[picture_level(x, y)]; });
}

// --- PNG and JPEG in ------------------------------------------------------

// A PNG of the levels' greys at each vexa size comes out exactly, in every
// dither mode, in colour types grey, RGB, palette and grey with alpha.
TEST(img2vexa_png, AtTheSizeComesOutExactly)
{
    temp_dir dir;
    struct size_case {
        int w, h;
    };
    for (const size_case s : {size_case{48, 48}, {32, 32}, {64, 24}}) {
        for (int type : {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_PALETTE, PNG_COLOR_TYPE_GRAY_ALPHA}) {
            png_recipe r;
            r.width = s.w;
            r.height = s.h;
            r.color_type = type;
            r.bit_depth = 8;
            if (type == PNG_COLOR_TYPE_PALETTE)
                r.palette = {0xFFFFFF, 0xAAAAAA, 0x555555, 0x000000};
            r.samples = [&](int x, int y) -> std::vector<uint32_t> {
                const uint32_t g = GREY[picture_level(x, y)];
                switch (type) {
                case PNG_COLOR_TYPE_RGB: return {g, g, g};
                case PNG_COLOR_TYPE_PALETTE: return {static_cast<uint32_t>(picture_level(x, y))};
                case PNG_COLOR_TYPE_GRAY_ALPHA: return {g, 255};
                default: return {g};
                }
            };
            write_file(dir.file("in.png"), make_png(r));
            const std::string size = "-size:" + std::to_string(s.w) + "x" + std::to_string(s.h);
            for (const char* dither : {"-dither:fs", "-dither:atkinson", "-dither:ordered", "-dither:none"}) {
                const run_result res = img2vexa({size, dither, dir.file("in.png"), dir.file("out.vxa")});
                ASSERT_EQ(res.status, 0) << res.err;
                EXPECT_EQ(res.out + res.err, "");
                EXPECT_EQ(read_file(dir.file("out.vxa")), picture_vexa(s.w, s.h)) << size << " type " << type << " " << dither;
            }
        }
    }
}

// A 16 x 16 drawing in four greens: -map with the four colours makes 3 x 3
// blocks of their levels; -levels:rank the same.  Reversed with -r.
TEST(img2vexa_png, MapAndRankGiveSimilarColoursTheirLevels)
{
    temp_dir dir;
    const uint32_t greens[4] = {0x9bbc0f, 0x8bac0f, 0x306230, 0x0f380f};
    png_recipe r;
    r.width = r.height = 16;
    r.color_type = PNG_COLOR_TYPE_PALETTE;
    r.bit_depth = 2;
    r.palette = {greens[0], greens[1], greens[2], greens[3]};
    r.samples = [](int x, int y) { return std::vector<uint32_t>{static_cast<uint32_t>(picture_level(x, y))}; };
    write_file(dir.file("in.png"), make_png(r));
    for (const std::vector<std::string>& opts :
         {std::vector<std::string>{"-map:9bbc0f,8bac0f,306230,0f380f"}, {"-levels:rank"}, {"-levels:rank", "-r"}}) {
        std::vector<std::string> args = opts;
        args.insert(args.end(), {dir.file("in.png"), dir.file("out.vxa")});
        const run_result res = img2vexa(args);
        ASSERT_EQ(res.status, 0) << res.err;
        const std::string v = read_file(dir.file("out.vxa"));
        ASSERT_EQ(v.size(), 576u);
        const bool reverse = opts.size() == 2;
        int wrong = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 48; ++x) {
                const int want = picture_level(x / 3, y / 3);
                wrong += level_at(v, 48, x, y) != (reverse ? 3 - want : want);
            }
        }
        EXPECT_EQ(wrong, 0) << opts[0];
    }
    // The greens as greys, as png2vexa -quantise would see them, collapse:
    // the two light ones become the same level.
    const run_result res = img2vexa({"-dither:none", dir.file("in.png"), dir.file("grey.vxa")});
    ASSERT_EQ(res.status, 0) << res.err;
    const std::string v = read_file(dir.file("grey.vxa"));
    EXPECT_EQ(level_at(v, 48, 0, 0), level_at(v, 48, 3, 0));  // levels 0 and 1 of the drawing
}

#ifdef VEXA_TEST_JPEG

// A JPEG whose 8 x 8 blocks are each one level's grey decodes exactly (a
// flat block is its DC term alone), so it too comes out exactly.
TEST(img2vexa_jpeg, FlatBlocksComeOutExactly)
{
    temp_dir dir;
    for (int components : {1, 3, 4}) {
        for (bool progressive : {false, true}) {
            jpeg_recipe r;
            r.components = components;
            r.quality = 100;
            r.progressive = progressive;
            r.samples = [&](int x, int y) {
                const auto g = static_cast<uint8_t>(GREY[picture_level(x / 8, y / 8)]);
                return std::vector<uint8_t>(static_cast<std::size_t>(components), components == 4 ? 255 : g);
            };
            if (components == 4)  // inverted CMYK: no ink but black, K = the grey
                r.samples = [](int x, int y) {
                    return std::vector<uint8_t>{255, 255, 255, static_cast<uint8_t>(GREY[picture_level(x / 8, y / 8)])};
                };
            write_file(dir.file("in.jpg"), make_jpeg(r));
            const run_result res = img2vexa({dir.file("in.jpg"), dir.file("out.vxa")});
            ASSERT_EQ(res.status, 0) << res.err;
            const std::string v = read_file(dir.file("out.vxa"));
            ASSERT_EQ(v.size(), 576u);
            int wrong = 0;
            for (int y = 0; y < 48; ++y) {
                for (int x = 0; x < 48; ++x)
                    wrong += level_at(v, 48, x, y) != picture_level(x / 8, y / 8);
            }
            EXPECT_EQ(wrong, 0) << components << " components" << (progressive ? ", progressive" : "");
        }
    }
}

// A 1536 x 1152 JPEG is read at 1/8 (4 reduced pixels to a target pixel):
// black left of column 768, white right, it fits as 48 x 36 with 6 rows of
// margin above and below, the halves exactly on the middle.
TEST(img2vexa_jpeg, LargeJpegIsReadReducedAndFits)
{
    temp_dir dir;
    for (bool progressive : {false, true}) {
        jpeg_recipe r;
        r.width = 1536;
        r.height = 1152;
        r.components = 3;
        r.progressive = progressive;
        r.samples = [](int x, int) { return std::vector<uint8_t>(3, x < 768 ? 0 : 255); };
        write_file(dir.file("big.jpg"), make_jpeg(r));
        const run_result res = img2vexa({"-bg:1", dir.file("big.jpg"), dir.file("out.vxa")});
        ASSERT_EQ(res.status, 0) << res.err;
        const std::string v = read_file(dir.file("out.vxa"));
        ASSERT_EQ(v.size(), 576u);
        int wrong = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 48; ++x) {
                const int want = y < 6 || y >= 42 ? 1 : x < 24 ? 3 : 0;
                wrong += level_at(v, 48, x, y) != want;
            }
        }
        EXPECT_EQ(wrong, 0) << (progressive ? "progressive" : "baseline");
    }
}

// -levels:rank refuses a photo-like JPEG of many colours.
TEST(img2vexa_jpeg, RankRefusesManyColours)
{
    temp_dir dir;
    jpeg_recipe r;
    r.samples = [](int x, int y) { return std::vector<uint8_t>{uint8_t(x * 5), uint8_t(y * 5), 100}; };
    write_file(dir.file("in.jpg"), make_jpeg(r));
    write_file(dir.file("out.vxa"), "old");
    const run_result res = img2vexa({"-levels:rank", dir.file("in.jpg"), dir.file("out.vxa")});
    EXPECT_EQ(res.status, 2);
    EXPECT_EQ(res.err, dir.file("in.jpg") + " has more than 4 colours, the most that -levels:rank takes\r\n");
    EXPECT_EQ(read_file(dir.file("out.vxa")), "old");
}

std::string flat_jpeg()
{
    jpeg_recipe r;
    r.width = r.height = 64;
    r.samples = [](int x, int y) { return std::vector<uint8_t>{uint8_t(x * 4), uint8_t(y * 4), 90}; };
    return make_jpeg(r);
}

#endif  // VEXA_TEST_JPEG

// --- standard input and output ------------------------------------------

// "-" reads standard input and writes standard output, each or both.
TEST(img2vexa_streams, DashIsStandardInputAndOutput)
{
    temp_dir dir;
    write_file(dir.file("in.png"), level_png(48, 48));
    const std::string prog = sh_quote(program_path("img2vexa"));
    const std::string in = sh_quote(dir.file("in.png")), out = sh_quote(dir.file("out.vxa"));
    struct stream_case {
        std::string cmd;
        bool reversed;
    };
    const stream_case cases[] = {
        {prog + " - - < " + in + " > " + out, false},
        {prog + " -r - " + out + " < " + in, true},
        {prog + " -r " + in + " - > " + out, true},
        {"cat " + in + " | " + prog + " - - | cat > " + out, false},
    };
    for (const stream_case& c : cases) {
        std::remove(dir.file("out.vxa").c_str());
        const run_result r = run_program("/bin/sh", {"sh", "-c", c.cmd});
        ASSERT_EQ(r.status, 0) << c.cmd << ": " << r.err;
        std::string want = picture_vexa(48, 48);
        if (c.reversed) {
            for (char& b : want)
                b = static_cast<char>(~b);
        }
        EXPECT_EQ(read_file(dir.file("out.vxa")), want) << c.cmd;
    }
}

// --- refusals -------------------------------------------------------------

struct refusal {
    const char* name;
    std::function<std::string()> input;
    const char* message;  // NAME stands for the input's name; a final * for any rest
    std::vector<std::string> options = {};
};

void PrintTo(const refusal& c, std::ostream* os) { *os << c.name; }

std::string replace_name(std::string text, const std::string& name)
{
    for (std::size_t at; (at = text.find("NAME")) != std::string::npos;)
        text.replace(at, 4, name);
    return text;
}

// A PNG header of width x height, its pixels cut off (the size is refused
// before any of them is wanted).
std::string png_of_size(uint32_t width, uint32_t height)
{
    std::string png = level_png(48, 48);
    for (int k = 0; k < 4; ++k) {
        png[16 + static_cast<std::size_t>(k)] = static_cast<char>(width >> (24 - 8 * k));
        png[20 + static_cast<std::size_t>(k)] = static_cast<char>(height >> (24 - 8 * k));
    }
    // The header's checksum over type and data.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    for (int k = 0; k < 4; ++k)
        png[29 + static_cast<std::size_t>(k)] = static_cast<char>(crc >> (24 - 8 * k));
    return png;
}

class img2vexa_refused : public ::testing::TestWithParam<refusal> {};

TEST_P(img2vexa_refused, WithOneLineStatus2AndTheOutputUntouched)
{
    const refusal& c = GetParam();
    temp_dir dir;
    write_file(dir.file("in"), c.input());
    write_file(dir.file("out.vxa"), "old contents");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {dir.file("in"), dir.file("out.vxa")});
    const run_result r = img2vexa(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    const std::string want = replace_name(c.message, dir.file("in"));
    if (want.back() == '*')
        EXPECT_EQ(r.err.substr(0, want.size() - 1), want.substr(0, want.size() - 1));
    else
        EXPECT_EQ(r.err, want);
    EXPECT_EQ(r.err.find("\r\n"), r.err.size() - 2) << "one line";
    EXPECT_EQ(read_file(dir.file("out.vxa")), "old contents");
}

std::vector<refusal> refusals()
{
    std::vector<refusal> cases = {
        {"empty", [] { return std::string(); }, "NAME is empty\r\n"},
        {"text", [] { return std::string("P2 48 48 255\n"); }, "NAME is not a PNG, JPEG, GIF, WebP, BMP, HEIC or AVIF picture\r\n"},
        {"png_truncated", [] { return level_png(48, 48).substr(0, 60); }, "NAME is a truncated PNG\r\n"},
        {"png_too_many_pixels", [] { return png_of_size(16385, 16385); },
         "NAME is too large: 16385 x 16385 pixels (at most 268435456 pixels)\r\n"},
        {"png_rank_five_greys",
         [] { return grey_png(48, 48, [](int x, int) { return uint32_t(x % 5 * 60); }); },
         "NAME has more than 4 colours, the most that -levels:rank takes\r\n", {"-levels:rank"}},
    };
#ifdef VEXA_TEST_JPEG
    cases.push_back({"jpeg_truncated", [] { const std::string j = flat_jpeg(); return j.substr(0, j.size() / 2); },
                     "NAME is a truncated JPEG\r\n"});
    cases.push_back({"jpeg_damaged",
                     [] {
                         std::string j = flat_jpeg();
                         // A marker in the middle of the entropy-coded data.
                         j[j.size() / 2] = '\xFF';
                         j[j.size() / 2 + 1] = '\xD9';
                         return j;
                     },
                     "NAME is a damaged JPEG: *"});
    cases.push_back({"jpeg_too_many_pixels",
                     [] {
                         std::string j = flat_jpeg();
                         // The frame header (SOF0) holds height then width.
                         const std::size_t sof = j.find("\xFF\xC0");
                         j[sof + 5] = '\x50', j[sof + 6] = '\x00';  // 20480 rows
                         j[sof + 7] = '\x50', j[sof + 8] = '\x00';  // 20480 columns
                         return j;
                     },
                     "NAME is too large: 20480 x 20480 pixels (at most 268435456 pixels)\r\n"});
#else
    cases.push_back({"jpeg_without_libjpeg", [] { return std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10); },
                     "NAME is a JPEG, which this build of img2vexa does not read (it was built without libjpeg)\r\n"});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(cases, img2vexa_refused, ::testing::ValuesIn(refusals()),
                         [](const testing::TestParamInfo<refusal>& i) { return std::string(i.param.name); });

// -levels:rank needs the option for the five-grey case above.
TEST(img2vexa_refusal, FiveGreysAreFineWithoutRank)
{
    temp_dir dir;
    write_file(dir.file("in.png"), grey_png(48, 48, [](int x, int) { return uint32_t(x % 5 * 60); }));
    EXPECT_EQ(img2vexa({dir.file("in.png"), dir.file("out.vxa")}).status, 0);
}

TEST(img2vexa_refusal, MissingInputAndUnwritableOutput)
{
    temp_dir dir;
    write_file(dir.file("out.vxa"), "old");
    run_result r = img2vexa({dir.file("none.png"), dir.file("out.vxa")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cannot open " + dir.file("none.png") + ": No such file or directory\r\n");
    EXPECT_EQ(read_file(dir.file("out.vxa")), "old");
    write_file(dir.file("in.png"), level_png(48, 48));
    r = img2vexa({dir.file("in.png"), dir.file("no/such/folder.vxa")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cannot open " + dir.file("no/such/folder.vxa") + ": No such file or directory\r\n");
}

// --- usage ----------------------------------------------------------------

const std::string USAGE_LINE =
    "usage: img2vexa [-size:WxH] [-fit | -fill | -stretch] [-orient:auto|none] [-dither:fs|atkinson|ordered|none] [-normalise] "
    "[-gamma:G] [-levels:grey|rank] [-map:C0,C1,C2,C3] [-frame:N] [-alpha:L] [-tall] [-screen] [-bg:L] [-r] [-sheet:WxH] [-keep-empty] picture vexa_file\r\n";

TEST(img2vexa_usage, NamesTheOptionThenTheUsage)
{
    const std::string SHEET_TAKES =
        "img2vexa: -sheet takes a cell of 48x48, 32x32 or 64x24 pixels or a whole multiple of one up to 8 times, "
        "as in -sheet:96x96";
    struct usage_case {
        std::vector<std::string> options;
        std::string first_line;  // empty: the usage line alone
    };
    const usage_case cases[] = {
        {{"-frob"}, "img2vexa: unknown option -frob"},
        {{"---"}, "img2vexa: unknown option ---"},
        {{"-:x"}, "img2vexa: unknown option -:x"},
        {{"-size:40x40"}, "img2vexa: -size takes 48x48, 32x32 or 64x24"},
        {{"-size"}, "img2vexa: -size takes 48x48, 32x32 or 64x24"},
        {{"-dither:floyd"}, "img2vexa: -dither takes fs, atkinson, ordered or none"},
        {{"-orient:left"}, "img2vexa: -orient takes auto or none"},
        {{"-orient"}, "img2vexa: -orient takes auto or none"},
        {{"-gamma:0.1"}, "img2vexa: -gamma takes a number from 0.2 to 5, as in -gamma:1.8"},
        {{"-gamma:5.001"}, "img2vexa: -gamma takes a number from 0.2 to 5, as in -gamma:1.8"},
        {{"-gamma:1.2345"}, "img2vexa: -gamma takes a number from 0.2 to 5, as in -gamma:1.8"},
        {{"-gamma:."}, "img2vexa: -gamma takes a number from 0.2 to 5, as in -gamma:1.8"},
        {{"-gamma:2x"}, "img2vexa: -gamma takes a number from 0.2 to 5, as in -gamma:1.8"},
        {{"-levels:colour"}, "img2vexa: -levels takes grey or rank"},
        {{"-map:ffffff,aaaaaa,555555"}, "img2vexa: -map takes four colours RRGGBB, as in -map:9bbc0f,8bac0f,306230,0f380f, or @FILE"},
        {{"-map:ffffff,aaaaaa,555555,00000g"}, "img2vexa: -map takes four colours RRGGBB, as in -map:9bbc0f,8bac0f,306230,0f380f, or @FILE"},
        {{"-map:ffffff,aaaaaa,555555,000000", "-levels:rank"}, "img2vexa: -map and -levels exclude each other"},
        {{"-bg:4"}, "img2vexa: -bg takes a whole number from 0 to 3, as in -bg:0"},
        {{"-frame:0"}, "img2vexa: -frame takes a whole number from 1 to 1000000, as in -frame:1"},
        {{"-fit", "-fill"}, "img2vexa: -fit, -fill and -stretch exclude each other"},
        {{"-r:1"}, "img2vexa: -r takes no value"},
        {{"-normalise=yes"}, "img2vexa: -normalise takes no value"},
        // A cell that is no vexa size at a whole scale of 1 to 8 (96x48 is
        // 48x48 twice wide, 576x576 48x48 at 12), or not -size's.
        {{"-sheet:40x40"}, SHEET_TAKES},
        {{"-sheet:96x48"}, SHEET_TAKES},
        {{"-sheet:576x576"}, SHEET_TAKES},
        {{"-sheet:48"}, SHEET_TAKES},
        {{"-sheet:x48"}, SHEET_TAKES},
        {{"-sheet:96x96", "-size:64x24"}, "img2vexa: -sheet's cells are not -size's nor a whole multiple of it up to 8 times"},
        {{"-keep-empty"}, "img2vexa: -keep-empty goes with -sheet"},
        {{"-sheet:48x48", "-keep-empty:1"}, "img2vexa: -keep-empty takes no value"},
        {{"-alpha:4"}, "img2vexa: -alpha takes a whole number from 0 to 3, as in -alpha:0"},
        {{"-tall:2"}, "img2vexa: -tall takes no value"},
        {{"-screen", "-size:48x48"}, "img2vexa: -size and -screen exclude each other"},
    };
    temp_dir dir;
    write_file(dir.file("in.png"), level_png(48, 48));
    write_file(dir.file("out.vxa"), "old");
    for (const usage_case& c : cases) {
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {dir.file("in.png"), dir.file("out.vxa")});
        const run_result r = img2vexa(args);
        EXPECT_EQ(r.status, 1) << c.options[0];
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.first_line + "\r\n" + USAGE_LINE) << c.options[0];
    }
    EXPECT_EQ(read_file(dir.file("out.vxa")), "old");
    // -screen's folder cannot be standard output.
    const run_result to_stdout = img2vexa({"-screen", dir.file("in.png"), "-"});
    EXPECT_EQ(to_stdout.status, 1);
    EXPECT_EQ(to_stdout.out, "");
    EXPECT_EQ(to_stdout.err, "img2vexa: -screen makes a folder, not standard output\r\n" + USAGE_LINE);

    // Not two file names: the usage line alone.
    for (const std::vector<std::string>& files :
         {std::vector<std::string>{}, {dir.file("in.png")}, {dir.file("in.png"), "-", dir.file("out.vxa")}}) {
        const run_result r = img2vexa(files);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, USAGE_LINE);
    }
    // A sheet's cells are files named after vexa_file: standard output is none.
    const run_result r = img2vexa({"-sheet:48x48", dir.file("in.png"), "-"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "img2vexa: -sheet writes files vexa_file-ROW-COL.vxa: vexa_file cannot be -\r\n" + USAGE_LINE);
}

// Valid values of every option are taken.
TEST(img2vexa_usage, TakesEveryValidValue)
{
    temp_dir dir;
    write_file(dir.file("in.png"), level_png(100, 70));
    for (const std::vector<std::string>& opts : std::vector<std::vector<std::string>>{
             {"-size:32x32", "-fill"}, {"-size:64x24", "-stretch"}, {"-fit", "-bg:3"}, {"-dither:atkinson"},
             {"-dither:ordered"}, {"-dither:none"}, {"-normalise", "-gamma:0.2"}, {"-gamma:5"}, {"-gamma:1.25"},
             {"-gamma:.5"}, {"-levels:grey"}, {"-map:#FFFFFF,#aaaaaa,555555,000000"}, {"-r"}, {"-orient:auto"},
             {"-orient:none"}, {"-alpha:3"}, {"-tall", "-fill"}}) {
        std::vector<std::string> args = opts;
        args.insert(args.end(), {dir.file("in.png"), dir.file("out.vxa")});
        const run_result r = img2vexa(args);
        EXPECT_EQ(r.status, 0) << opts[0] << ": " << r.err;
        const std::size_t want = opts[0] == "-size:32x32" ? 256 : opts[0] == "-size:64x24" ? 384 : 576;
        EXPECT_EQ(read_file(dir.file("out.vxa")).size(), want) << opts[0];
    }
}

// --- -map:@FILE, -alpha, -screen ------------------------------------------

// A palette file of each kind gives the image that its colours given on the
// command line give; the kind is known by the first line, whatever the name.
TEST(img2vexa_palette, EachKindGivesItsFourColours)
{
    temp_dir dir;
    png_recipe r;
    r.width = r.height = 16;
    r.color_type = PNG_COLOR_TYPE_RGB;
    const uint32_t colours[4] = {0xe0f8d0, 0x88c070, 0x346856, 0x081820};
    r.samples = [&](int x, int y) {
        const uint32_t c = colours[picture_level(x, y)];
        return std::vector<uint32_t>{c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF};
    };
    write_file(dir.file("in.png"), make_png(r));
    // Listed in reverse, so that the file's order is seen to count.
    const run_result inline_map = img2vexa({"-map:081820,346856,88c070,e0f8d0", dir.file("in.png"), dir.file("want.vxa")});
    ASSERT_EQ(inline_map.status, 0) << inline_map.err;
    const std::string want = read_file(dir.file("want.vxa"));
    struct file_case {
        const char* name;
        std::string text;
    };
    const file_case files[] = {
        {"p.gpl", "GIMP Palette\nName: dark first\nColumns: 4\n# a comment\n  8  24  32\tInk\n 52 104  86 Dark\n"
                  "136 192 112\n224 248 208 Paper\n"},
        {"p.pal", "JASC-PAL\r\n0100\r\n4\r\n8 24 32\r\n52 104 86\r\n136 192 112\r\n224 248 208\r\n"},
        {"p.hex", "081820\n#346856\n\n88C070\ne0f8d0"},
        {"p.pal2", "081820\r\n346856\r\n88c070\r\ne0f8d0\r\n"},  // RRGGBB lines, whatever the name says
    };
    for (const file_case& f : files) {
        write_file(dir.file(f.name), f.text);
        const run_result res = img2vexa({"-map:@" + dir.file(f.name), dir.file("in.png"), dir.file("out.vxa")});
        ASSERT_EQ(res.status, 0) << f.name << ": " << res.err;
        EXPECT_EQ(read_file(dir.file("out.vxa")), want) << f.name;
    }
}

// A palette file that is not four colours is a usage error naming it and
// why, and nothing is written.
TEST(img2vexa_palette, AnythingButFourColoursIsAUsageError)
{
    temp_dir dir;
    write_file(dir.file("in.png"), level_png(48, 48));
    write_file(dir.file("out.vxa"), "old");
    struct bad_case {
        const char* name;
        std::string text;
        std::string why;  // after the file's path
    };
    const bad_case cases[] = {
        {"five.gpl", "GIMP Palette\n0 0 0\n1 1 1\n2 2 2\n3 3 3\n4 4 4\n", " has 5 colours, not 4"},
        {"three.hex", "000000\n111111\n222222\n", " has 3 colours, not 4"},
        {"one.hex", "000000\n", " has 1 colour, not 4"},
        {"empty.hex", "", " has 0 colours, not 4"},
        {"bad.hex", "000000\n11111\n222222\n333333\n", ": line 2 is not a colour RRGGBB"},
        {"bad.gpl", "GIMP Palette\n0 0 0\n1 1 256\n", ": line 3 is not a colour"},
        {"count.pal", "JASC-PAL\n0100\n4\n0 0 0\n1 1 1\n2 2 2\n", " says it has 4 colours but has 3"},
        {"old.pal", "JASC-PAL\n0200\n4\n0 0 0\n1 1 1\n2 2 2\n3 3 3\n", " is not a JASC palette of version 0100"},
        {"big.hex", std::string(64 * 1024 + 1, '\n'), " is larger than 64 KiB: not a palette of four colours"},
    };
    for (const bad_case& c : cases) {
        write_file(dir.file(c.name), c.text);
        const run_result r = img2vexa({"-map:@" + dir.file(c.name), dir.file("in.png"), dir.file("out.vxa")});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.err, "img2vexa: " + dir.file(c.name) + c.why + "\r\n" + USAGE_LINE) << c.name;
    }
    const run_result missing = img2vexa({"-map:@" + dir.file("none.gpl"), dir.file("in.png"), dir.file("out.vxa")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "img2vexa: cannot open " + dir.file("none.gpl") + ": No such file or directory\r\n" + USAGE_LINE);
    EXPECT_EQ(read_file(dir.file("out.vxa")), "old");
}

// A grey picture with alpha, clear at the edges, half clear in a band and
// opaque black in the middle: -alpha:0 is the picture without the option,
// byte for byte; under -alpha:L the clear pixels are level L, and the opaque
// ones stay black.
TEST(img2vexa_alpha, ClearPixelsOverTheLevelsGrey)
{
    temp_dir dir;
    png_recipe r;
    r.color_type = PNG_COLOR_TYPE_GRAY_ALPHA;
    r.samples = [](int x, int) {
        const uint32_t alpha = x < 12 ? 0 : x < 24 ? 128 : 255;
        return std::vector<uint32_t>{0, alpha};
    };
    write_file(dir.file("in.png"), make_png(r));
    ASSERT_EQ(img2vexa({dir.file("in.png"), dir.file("plain.vxa")}).status, 0);
    ASSERT_EQ(img2vexa({"-alpha:0", dir.file("in.png"), dir.file("a0.vxa")}).status, 0);
    EXPECT_EQ(read_file(dir.file("a0.vxa")), read_file(dir.file("plain.vxa")));
    for (int l = 0; l < 4; ++l) {
        const std::string out = dir.file("a" + std::to_string(l) + ".vxa");
        ASSERT_EQ(img2vexa({"-alpha:" + std::to_string(l), dir.file("in.png"), out}).status, 0);
        const std::string v = read_file(out);
        ASSERT_EQ(v.size(), 576u);
        for (int y = 0; y < 48; ++y) {
            EXPECT_EQ(level_at(v, 48, 5, y), l) << "alpha " << l;
            EXPECT_EQ(level_at(v, 48, 40, y), 3) << "alpha " << l;
        }
    }
    EXPECT_NE(read_file(dir.file("a2.vxa")), read_file(dir.file("plain.vxa")));
}

// The 100 tiles of a picture of the whole screen, and SHOW.BAT.
std::string tile_name(int r, int c) { return "T" + std::to_string(r) + std::to_string(c) + ".VXA"; }

// -screen: a picture at the screen's size comes out exactly in 100 tiles of
// 64 x 24 named by row and column, and SHOW.BAT draws each at its place.
TEST(img2vexa_screen, TilesAndTheBatchFile)
{
    temp_dir dir;
    write_file(dir.file("in.png"), level_png(640, 240));
    const run_result res = img2vexa({"-screen", "-dither:none", dir.file("in.png"), dir.file("PIC")});
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(res.out + res.err, "");
    std::string bat = "@ECHO OFF\r\n";
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 10; ++c) {
            const std::string tile = read_file(dir.file("PIC/" + tile_name(r, c)));
            ASSERT_EQ(tile.size(), 384u) << tile_name(r, c);
            int wrong = 0;
            for (int y = 0; y < 24; ++y) {
                for (int x = 0; x < 64; ++x)
                    wrong += level_at(tile, 64, x, y) != picture_level(64 * c + x, 24 * r + y);
            }
            EXPECT_EQ(wrong, 0) << tile_name(r, c);
            bat += "vexashow " + tile_name(r, c) + " " + std::to_string(64 * c) + " " + std::to_string(24 * r) + "\r\n";
        }
    }
    EXPECT_EQ(read_file(dir.file("PIC/SHOW.BAT")), bat);
}

// The folder is made whole or not at all: an empty folder is taken; a
// folder holding anything, or a file of the name, is refused with one line
// (status 2) and left as it was, as is everything when the picture is
// refused; no temporary folder stays behind.
TEST(img2vexa_screen, AnEmptyFolderOrNone)
{
    temp_dir dir;
    write_file(dir.file("in.png"), level_png(64, 48));
    write_file(dir.file("bad.png"), "not a picture");
    const auto entries = [&] {
        const run_result ls = run_program("/bin/ls", {"ls", "-A", dir.path()});
        return ls.out;
    };
    ASSERT_EQ(run_program("/bin/mkdir", {"mkdir", dir.file("empty"), dir.file("full")}).status, 0);
    write_file(dir.file("full/keep.txt"), "mine");
    write_file(dir.file("file"), "a file");

    const run_result into_empty = img2vexa({"-screen", dir.file("in.png"), dir.file("empty/")});
    EXPECT_EQ(into_empty.status, 0) << into_empty.err;
    EXPECT_EQ(read_file(dir.file("empty/T99.VXA")).size(), 384u);

    const std::string before = entries();
    for (const char* name : {"full", "file", "empty"}) {
        const run_result r = img2vexa({"-screen", dir.file("in.png"), dir.file(name)});
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_EQ(r.err, dir.file(name) + " exists and is not an empty folder: nothing written\r\n") << name;
    }
    EXPECT_EQ(read_file(dir.file("full/keep.txt")), "mine");
    EXPECT_FALSE(file_exists(dir.file("full/T00.VXA")));
    EXPECT_EQ(read_file(dir.file("file")), "a file");

    const run_result bad = img2vexa({"-screen", dir.file("bad.png"), dir.file("new")});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(entries(), before);  // no new folder, no temporary one
}

// --help: what it does on standard output as DOS text, lines of at most 80
// columns, status 0; --version: the name and version.
TEST(img2vexa_help, HelpAndVersion)
{
    const run_result help = img2vexa({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    ASSERT_NE(help.out.find("usage: img2vexa"), std::string::npos);
    for (const char* option : {"-size", "-fit", "-fill", "-stretch", "-orient", "-dither", "-normalise", "-gamma",
                               "-levels", "-map", "-frame", "-alpha", "-tall", "-screen", "-bg", "-r", "-sheet", "-keep-empty", "--version"})
        EXPECT_NE(help.out.find(std::string("  ") + option), std::string::npos) << option;
    std::size_t at = 0;
    for (std::size_t end; (end = help.out.find('\n', at)) != std::string::npos; at = end + 1) {
        ASSERT_GT(end, at);
        EXPECT_EQ(help.out[end - 1], '\r');
        EXPECT_LE(end - 1 - at, 80u) << help.out.substr(at, end - at);
    }
    EXPECT_EQ(at, help.out.size());
    EXPECT_EQ(img2vexa({"-r", "x.png", "--help"}).out, help.out);

    const run_result version = img2vexa({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "img2vexa " VEXA_TEST_VERSION "\r\n");
}

}  // namespace
