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
    "usage: img2vexa [-size:WxH] [-fit | -fill | -stretch] [-dither:fs|atkinson|ordered|none] [-normalise] "
    "[-gamma:G] [-levels:grey|rank] [-map:C0,C1,C2,C3] [-frame:N] [-bg:L] [-r] picture vexa_file\r\n";

TEST(img2vexa_usage, NamesTheOptionThenTheUsage)
{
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
        {{"-gamma:0.1"}, "img2vexa: -gamma takes a number from 0.2 to 5, as in -gamma:1.8"},
        {{"-gamma:5.001"}, "img2vexa: -gamma takes a number from 0.2 to 5, as in -gamma:1.8"},
        {{"-gamma:1.2345"}, "img2vexa: -gamma takes a number from 0.2 to 5, as in -gamma:1.8"},
        {{"-gamma:."}, "img2vexa: -gamma takes a number from 0.2 to 5, as in -gamma:1.8"},
        {{"-gamma:2x"}, "img2vexa: -gamma takes a number from 0.2 to 5, as in -gamma:1.8"},
        {{"-levels:colour"}, "img2vexa: -levels takes grey or rank"},
        {{"-map:ffffff,aaaaaa,555555"}, "img2vexa: -map takes four colours RRGGBB, as in -map:9bbc0f,8bac0f,306230,0f380f"},
        {{"-map:ffffff,aaaaaa,555555,00000g"}, "img2vexa: -map takes four colours RRGGBB, as in -map:9bbc0f,8bac0f,306230,0f380f"},
        {{"-map:ffffff,aaaaaa,555555,000000", "-levels:rank"}, "img2vexa: -map and -levels exclude each other"},
        {{"-bg:4"}, "img2vexa: -bg takes a whole number from 0 to 3, as in -bg:0"},
        {{"-frame:0"}, "img2vexa: -frame takes a whole number from 1 to 1000000, as in -frame:1"},
        {{"-fit", "-fill"}, "img2vexa: -fit, -fill and -stretch exclude each other"},
        {{"-r:1"}, "img2vexa: -r takes no value"},
        {{"-normalise=yes"}, "img2vexa: -normalise takes no value"},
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

    // Not two file names: the usage line alone.
    for (const std::vector<std::string>& files :
         {std::vector<std::string>{}, {dir.file("in.png")}, {dir.file("in.png"), "-", dir.file("out.vxa")}}) {
        const run_result r = img2vexa(files);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, USAGE_LINE);
    }
}

// Valid values of every option are taken.
TEST(img2vexa_usage, TakesEveryValidValue)
{
    temp_dir dir;
    write_file(dir.file("in.png"), level_png(100, 70));
    for (const std::vector<std::string>& opts : std::vector<std::vector<std::string>>{
             {"-size:32x32", "-fill"}, {"-size:64x24", "-stretch"}, {"-fit", "-bg:3"}, {"-dither:atkinson"},
             {"-dither:ordered"}, {"-dither:none"}, {"-normalise", "-gamma:0.2"}, {"-gamma:5"}, {"-gamma:1.25"},
             {"-gamma:.5"}, {"-levels:grey"}, {"-map:#FFFFFF,#aaaaaa,555555,000000"}, {"-r"}}) {
        std::vector<std::string> args = opts;
        args.insert(args.end(), {dir.file("in.png"), dir.file("out.vxa")});
        const run_result r = img2vexa(args);
        EXPECT_EQ(r.status, 0) << opts[0] << ": " << r.err;
        const std::size_t want = opts[0] == "-size:32x32" ? 256 : opts[0] == "-size:64x24" ? 384 : 576;
        EXPECT_EQ(read_file(dir.file("out.vxa")).size(), want) << opts[0];
    }
}

// --help: what it does on standard output as DOS text, lines of at most 80
// columns, status 0; --version: the name and version.
TEST(img2vexa_help, HelpAndVersion)
{
    const run_result help = img2vexa({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    ASSERT_NE(help.out.find("usage: img2vexa"), std::string::npos);
    for (const char* option : {"-size", "-fit", "-fill", "-stretch", "-dither", "-normalise", "-gamma", "-levels",
                               "-map", "-bg", "-r", "--version"})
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
