// The inputs of the comparison of the Windows programs with the Linux ones
// (compare_programs.sh), and the list of runs to compare.
//
// vexa_compare_inputs DIR [SEED] writes into DIR PNG pictures of every
// colour type, bit depth, interlacing and transparency, each with the greys
// of levels (which png2vexa takes as they are) and with any samples at all
// (which need -quantise, and are refused without it), at the three sizes
// and at scales; samples near the boundaries between levels (-quantise);
// damaged PNGs; vexa files of every length; text pictures with every kind
// of line end and a Ctrl-Z; screen files; img2vexa's photos, JPEGs and
// drawings (compare_img_inputs.cpp); and DIR/cases, one run a line:
//     GROUP EXPECT SETUP PROGRAM ARGS...
// EXPECT "ok" is a run that must succeed and give something (a file out.*,
// standard output, or a screen that it changed), so that two sides failing
// alike cannot pass for a match; "any" one whose outcome, whatever it is,
// must be the same on both sides.  SETUP is "-" or a comma-separated list of
// what the run's folder gets first: "screen:NAME" (DIR/NAME copied to
// ./screen, which VEXA_SCREEN names), "screen:none" (VEXA_SCREEN names
// ./screen, which is not there), "screen:folder" (./screen is a folder),
// "screen-path:PATH" (VEXA_SCREEN names ./PATH, which the other items may
// make), "copy:NAME:AS" (DIR/NAME copied to ./AS, its folders made),
// "dir:PATH" (the folder ./PATH with its folders).  Without a screen setup
// VEXA_SCREEN is ../in/screen.  The inputs are named in ARGS as ../in/NAME:
// the runs start in a folder beside DIR.  Every random input comes from
// SEED (default 0) and a fixed number of its own: the same SEED gives the
// same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <tuple>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "compare_img_inputs.h"
#include "png_maker.h"

namespace {

std::string dir;
std::ofstream cases;
uint32_t base_seed = 0;  // added to every seed below

void write(const std::string& name, const std::string& bytes)
{
    std::ofstream f(dir + "/" + name, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f)
        throw std::runtime_error("cannot write " + name);
}

void run(const std::string& group, bool must_succeed, const std::string& command, const std::string& setup = "-")
{
    cases << group << (must_succeed ? " ok " : " any ") << setup << " " << command << "\n";
}

const uint32_t GREY[4] = {255, 170, 85, 0};

// Levels that change at every pixel, in blocks of scale x scale.
int level_at(int x, int y, int scale)
{
    x /= scale;
    y /= scale;
    return (x + 3 * (y / 2) + x / 5) % 4;
}

struct kind {
    const char* name;
    int color_type;
    int bit_depth;
    bool interlaced;
    bool transparency;  // a tRNS chunk: a palette entry, or a grey, that is transparent
};

const kind KINDS[] = {
    {"grey1", PNG_COLOR_TYPE_GRAY, 1, false, false},
    {"grey2", PNG_COLOR_TYPE_GRAY, 2, false, false},
    {"grey4", PNG_COLOR_TYPE_GRAY, 4, false, false},
    {"grey8", PNG_COLOR_TYPE_GRAY, 8, false, false},
    {"grey16", PNG_COLOR_TYPE_GRAY, 16, false, false},
    {"grey2_interlaced", PNG_COLOR_TYPE_GRAY, 2, true, false},
    {"grey16_interlaced", PNG_COLOR_TYPE_GRAY, 16, true, false},
    {"grey8_trns", PNG_COLOR_TYPE_GRAY, 8, false, true},
    {"grey16_trns", PNG_COLOR_TYPE_GRAY, 16, false, true},
    {"grey_alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
    {"grey_alpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false},
    {"rgb8", PNG_COLOR_TYPE_RGB, 8, false, false},
    {"rgb16", PNG_COLOR_TYPE_RGB, 16, false, false},
    {"rgb8_interlaced", PNG_COLOR_TYPE_RGB, 8, true, false},
    {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},
    {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
    {"rgba16_interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 16, true, false},
    {"palette1", PNG_COLOR_TYPE_PALETTE, 1, false, false},
    {"palette2", PNG_COLOR_TYPE_PALETTE, 2, false, false},
    {"palette4", PNG_COLOR_TYPE_PALETTE, 4, false, false},
    {"palette8", PNG_COLOR_TYPE_PALETTE, 8, false, false},
    {"palette8_interlaced", PNG_COLOR_TYPE_PALETTE, 8, true, false},
    {"palette4_trns", PNG_COLOR_TYPE_PALETTE, 4, false, true},
};

const kind& kind_named(const std::string& name)
{
    for (const kind& k : KINDS)
        if (name == k.name)
            return k;
    throw std::runtime_error("no kind " + name);
}

// A picture of this kind and size, its samples still to be given.
png_recipe recipe_of(const kind& k, int width, int height)
{
    png_recipe s;
    s.width = width;
    s.height = height;
    s.color_type = k.color_type;
    s.bit_depth = k.bit_depth;
    s.interlaced = k.interlaced;
    return s;
}

// The picture of the levels in this kind: exact greys (a 1-bit grey or
// palette has black and white only), transparent pixels where the level is
// 0 (white over white) in the kinds that have transparency.
png_recipe levels_picture(const kind& k, int width, int height, int scale)
{
    png_recipe s = recipe_of(k, width, height);
    const uint32_t max = (1u << k.bit_depth) - 1;
    auto grey = [max](int level) { return GREY[level] * max / 255; };
    auto level = [=](int x, int y) {
        const int l = level_at(x, y, scale);
        return max == 1 ? (l < 2 ? 0 : 3) : l;
    };
    switch (k.color_type) {
    case PNG_COLOR_TYPE_GRAY:
        if (k.transparency) {
            // One grey that is no level's stands for the transparent pixels.
            const uint32_t clear = 7 * max / 255;
            s.grey_transparent = static_cast<int>(clear);
            s.samples = [=](int x, int y) {
                const int l = level(x, y);
                return std::vector<uint32_t>{l == 0 ? clear : grey(l)};
            };
        } else {
            s.samples = [=](int x, int y) { return std::vector<uint32_t>{grey(level(x, y))}; };
        }
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        s.samples = [=](int x, int y) {
            const int l = level(x, y);
            return l == 0 ? std::vector<uint32_t>{grey(2), 0} : std::vector<uint32_t>{grey(l), max};
        };
        break;
    case PNG_COLOR_TYPE_RGB:
        s.samples = [=](int x, int y) {
            const uint32_t g = grey(level(x, y));
            return std::vector<uint32_t>{g, g, g};
        };
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        s.samples = [=](int x, int y) {
            const int l = level(x, y);
            if (l == 0)
                return std::vector<uint32_t>{max, 0, 0, 0};  // transparent red
            const uint32_t g = grey(l);
            return std::vector<uint32_t>{g, g, g, max};
        };
        break;
    case PNG_COLOR_TYPE_PALETTE:
        if (k.bit_depth == 1) {
            s.palette = {0x000000, 0xFFFFFF};
            s.samples = [=](int x, int y) { return std::vector<uint32_t>{level(x, y) == 0 ? 1u : 0u}; };
        } else if (k.transparency) {
            s.palette = {0xFFFFFF, 0xAAAAAA, 0x555555, 0x000000, 0x123456};
            s.palette_alpha = {255, 255, 255, 255, 0};
            s.samples = [=](int x, int y) {
                const int l = level(x, y);
                return std::vector<uint32_t>{l == 0 ? 4u : static_cast<uint32_t>(l)};
            };
        } else {
            s.palette = {0x555555, 0xFFFFFF, 0x000000, 0xAAAAAA};
            static const uint32_t index_of_level[4] = {1, 3, 0, 2};
            s.samples = [=](int x, int y) { return std::vector<uint32_t>{index_of_level[level(x, y)]}; };
        }
        break;
    }
    return s;
}

// Any samples at all, alpha included, from a seeded generator: the greys
// -quantise averages, composes over white and rounds.
png_recipe any_picture(const kind& k, int width, int height, uint32_t seed)
{
    png_recipe s = recipe_of(k, width, height);
    const uint32_t max = (1u << k.bit_depth) - 1;
    std::mt19937 gen(base_seed + seed);
    int channels = 1;
    if (k.color_type == PNG_COLOR_TYPE_GRAY_ALPHA)
        channels = 2;
    else if (k.color_type == PNG_COLOR_TYPE_RGB)
        channels = 3;
    else if (k.color_type == PNG_COLOR_TYPE_RGB_ALPHA)
        channels = 4;
    if (k.color_type == PNG_COLOR_TYPE_PALETTE) {
        const int entries = 1 << std::min(k.bit_depth, 8);
        for (int i = 0; i < entries; ++i)
            s.palette.push_back(gen() & 0xFFFFFF);
        if (k.transparency)
            for (int i = 0; i < entries; ++i)
                s.palette_alpha.push_back(static_cast<uint8_t>(gen()));
    } else if (k.transparency) {
        s.grey_transparent = static_cast<int>(gen() % (max + 1));
    }
    // Samples drawn row by row up front, so that the picture does not
    // depend on the order the maker asks for its pixels.
    auto samples = std::make_shared<std::vector<uint32_t>>();
    for (int i = 0; i < width * height * channels; ++i)
        samples->push_back(gen() % (max + 1));
    if (k.color_type == PNG_COLOR_TYPE_GRAY && k.transparency) {
        // Some pixels of the transparent grey, that it shows.
        for (int i = 0; i < width * height; i += 7)
            (*samples)[static_cast<std::size_t>(i)] = static_cast<uint32_t>(s.grey_transparent);
    }
    s.samples = [samples, width, channels](int x, int y) {
        const auto at = static_cast<std::size_t>((y * width + x) * channels);
        return std::vector<uint32_t>(samples->begin() + static_cast<std::ptrdiff_t>(at),
                                     samples->begin() + static_cast<std::ptrdiff_t>(at) + channels);
    };
    return s;
}

// Samples whose grey, alpha over white and colour to grey included, lies
// within a step or two of a boundary between two levels, so that an
// arithmetic that rounds one step apart gives another level.  Only the
// depths of 8 and 16 bits have greys there.
bool has_edge(const kind& k) { return k.bit_depth >= 8; }

struct edge_maker {
    std::mt19937 gen;
    uint32_t max;

    double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(gen); }

    // A grey near one of the three boundaries (midway between two levels).
    double target()
    {
        static const double MIDS[3] = {42.5, 127.5, 212.5};
        const double mid = MIDS[gen() % 3] * max / 255.0;
        return mid + (unit() * 3.0 - 1.5);
    }

    // A colour of about that grey by the luma weights: red and blue any,
    // green to make it up.
    std::vector<uint32_t> colour(double grey)
    {
        for (;;) {
            const uint32_t r = gen() % (max + 1), b = gen() % (max + 1);
            const double g = (grey * 10000.0 - 2126.0 * r - 722.0 * b) / 7152.0;
            if (g >= 0 && g <= max)
                return {r, static_cast<uint32_t>(g + 0.5), b};
        }
    }

    // An alpha and the grey that, laid over white with it, gives about
    // grey.
    std::pair<uint32_t, double> with_alpha(double grey)
    {
        for (;;) {
            const uint32_t a = 1 + gen() % max;
            const double c = (grey * max - static_cast<double>(max) * (max - a)) / a;
            if (c >= 0 && c <= max)
                return {a, c};
        }
    }
};

// 2 x 2 blocks, at 8 bits with alpha, whose mean grey is exactly halfway
// between two levels (which -quantise gives the darker) or one step of a
// quarter from there: one pixel whose grey over white is a whole grey and
// 127/255 (so that it rounds down) and three opaque ones that make the sum
// up.  An arithmetic that rounds the one pixel otherwise, or takes a
// halfway mean to the lighter level, gives another level for the block.
std::vector<std::vector<uint32_t>> halfway_pixels(const kind& k, int width, int height, edge_maker& m)
{
    std::vector<std::pair<uint32_t, uint32_t>> halfway;  // grey and alpha of a composition that ends in 127/255
    for (uint32_t a = 1; a < 255; ++a)
        for (uint32_t c = 0; c < 256; ++c)
            if ((c * a + 255 * (255 - a)) % 255 == 127)
                halfway.push_back({c, a});
    auto pixel = [&](uint32_t c, uint32_t a) {
        return k.color_type == PNG_COLOR_TYPE_GRAY_ALPHA ? std::vector<uint32_t>{c, a}
                                                         : std::vector<uint32_t>{c, c, c, a};
    };
    static const uint32_t SUMS[3] = {170, 510, 850};  // four times 42.5, 127.5 and 212.5
    std::vector<std::vector<uint32_t>> pixels(static_cast<std::size_t>(width * height));
    for (int by = 0; by < height / 2; ++by) {
        for (int bx = 0; bx < width / 2; ++bx) {
            uint32_t c, a, whole, rest;
            do {
                std::tie(c, a) = halfway[m.gen() % halfway.size()];
                whole = (c * a + 255 * (255 - a)) / 255;
                rest = SUMS[m.gen() % 3] + m.gen() % 3 - 1 - whole;  // the halfway sum, or one off
            } while (rest > 3 * 255);
            const uint32_t first = std::min(rest, 255u), second = std::min(rest - first, 255u);
            const uint32_t parts[4] = {whole, first, second, rest - first - second};
            for (int i = 0; i < 4; ++i) {
                const std::size_t at = static_cast<std::size_t>((2 * by + i / 2) * width + 2 * bx + i % 2);
                pixels[at] = i == 0 ? pixel(c, a) : pixel(parts[i], 255);
            }
        }
    }
    return pixels;
}

png_recipe edge_picture(const kind& k, int width, int height, int block, uint32_t seed)
{
    png_recipe s = recipe_of(k, width, height);
    edge_maker m{std::mt19937(base_seed + seed), (1u << k.bit_depth) - 1};
    auto rounded = [](double v) { return static_cast<uint32_t>(v + 0.5); };
    std::vector<std::vector<uint32_t>> pixels;
    if (k.color_type == PNG_COLOR_TYPE_PALETTE) {
        const int entries = 1 << std::min(k.bit_depth, 8);
        for (int i = 0; i < entries; ++i) {
            double grey = m.target();
            if (k.transparency) {
                const auto [a, c] = m.with_alpha(grey);
                s.palette_alpha.push_back(static_cast<uint8_t>(a));
                grey = c;
            }
            const std::vector<uint32_t> rgb = m.colour(grey);
            s.palette.push_back(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
        }
        for (int i = 0; i < width * height; ++i)
            pixels.push_back({static_cast<uint32_t>(m.gen() % static_cast<uint32_t>(entries))});
    } else if (block == 2 && k.bit_depth == 8 && (k.color_type & PNG_COLOR_MASK_ALPHA) != 0) {
        pixels = halfway_pixels(k, width, height, m);
    } else {
        for (int i = 0; i < width * height; ++i) {
            const double grey = m.target();
            switch (k.color_type) {
            case PNG_COLOR_TYPE_GRAY:
                pixels.push_back({rounded(grey)});
                break;
            case PNG_COLOR_TYPE_GRAY_ALPHA: {
                const auto [a, c] = m.with_alpha(grey);
                pixels.push_back({rounded(c), a});
                break;
            }
            case PNG_COLOR_TYPE_RGB:
                pixels.push_back(m.colour(grey));
                break;
            case PNG_COLOR_TYPE_RGB_ALPHA: {
                const auto [a, c] = m.with_alpha(grey);
                std::vector<uint32_t> p = m.colour(c);
                p.push_back(a);
                pixels.push_back(p);
                break;
            }
            }
        }
        if (k.transparency)
            s.grey_transparent = static_cast<int>(pixels[0][0]);
    }
    auto shared = std::make_shared<std::vector<std::vector<uint32_t>>>(std::move(pixels));
    s.samples = [shared, width](int x, int y) { return (*shared)[static_cast<std::size_t>(y * width + x)]; };
    return s;
}

std::string random_bytes(std::size_t n, uint32_t seed)
{
    std::mt19937 gen(base_seed + seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(gen() & 0xFF);
    return s;
}

const std::string PNG2VEXA = "png2vexa ";
const std::string VEXA2PNG = "vexa2png ";

void png_inputs()
{
    uint32_t seed = 1;
    for (const kind& k : KINDS) {
        const std::string levels = std::string(k.name) + "-levels.png";
        const std::string any = std::string(k.name) + "-any.png";
        write(levels, make_png(levels_picture(k, 48, 48, 1)));
        write(any, make_png(any_picture(k, 48, 48, seed++)));
        run("png_levels", true, PNG2VEXA + "../in/" + levels + " out.vxa");
        run("png_levels", true, PNG2VEXA + "-r ../in/" + levels + " out.vxa");
        run("png_levels", true, PNG2VEXA + "-quantise ../in/" + levels + " out.vxa");
        run("png_any", true, PNG2VEXA + "-quantise ../in/" + any + " out.vxa");
        run("png_any", true, PNG2VEXA + "-quantise -r ../in/" + any + " out.vxa");
        // Refused unless it happens to hold levels only (a 1-bit grey).
        run("png_any", false, PNG2VEXA + "../in/" + any + " out.vxa");
        if (has_edge(k)) {
            const std::string edge = std::string(k.name) + "-edge.png";
            write(edge, make_png(edge_picture(k, 48, 48, 1, seed++)));
            run("png_edge", true, PNG2VEXA + "-quantise ../in/" + edge + " out.vxa");
            const std::string edge2 = std::string(k.name) + "-edge-96x96.png";
            write(edge2, make_png(edge_picture(k, 96, 96, 2, seed++)));
            run("png_edge", true, PNG2VEXA + "-quantise -scale:2 ../in/" + edge2 + " out.vxa");
        }
    }

    // The other two sizes, and scales: blocks of one level, and any samples
    // averaged over each block.
    struct scaled {
        kind k;
        int width, height, scale;
    };
    const scaled SCALED[] = {
        {kind_named("grey2"), 32, 32, 1},
        {kind_named("rgb8"), 64, 24, 1},
        {kind_named("grey8"), 96, 96, 2},
        {kind_named("rgba8"), 96, 96, 2},
        {kind_named("palette4"), 144, 144, 3},
        {kind_named("grey_alpha16"), 64, 64, 2},
        {{"rgb16_interlaced", PNG_COLOR_TYPE_RGB, 16, true, false}, 128, 48, 2},
        {kind_named("grey4"), 384, 384, 8},
        {kind_named("palette4_trns"), 192, 72, 3},
        {kind_named("grey16_trns"), 96, 96, 2},
    };
    for (const scaled& c : SCALED) {
        const kind& k = c.k;
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        const std::string levels = std::string(k.name) + "-levels-" + size + ".png";
        const std::string any = std::string(k.name) + "-any-" + size + ".png";
        write(levels, make_png(levels_picture(k, c.width, c.height, c.scale)));
        write(any, make_png(any_picture(k, c.width, c.height, seed++)));
        const std::string scale = "-scale:" + std::to_string(c.scale) + " ";
        run("png_scaled", true, PNG2VEXA + scale + "../in/" + levels + " out.vxa");
        run("png_scaled", true, PNG2VEXA + "-r " + scale + "../in/" + levels + " out.vxa");
        run("png_scaled", true, PNG2VEXA + "-quantise " + scale + "../in/" + any + " out.vxa");
        run("png_scaled", true, PNG2VEXA + "-quantise -r " + scale + "../in/" + any + " out.vxa");
        run("png_scaled", false, PNG2VEXA + scale + "../in/" + any + " out.vxa");
        if (c.scale > 1)
            run("png_scaled", false, PNG2VEXA + "../in/" + levels + " out.vxa");  // which scale would fit
    }
}

std::string png_of_levels() { return make_png(levels_picture(kind_named("grey8"), 48, 48, 1)); }

void png_refusals()
{
    const std::string good = png_of_levels();
    write("good.png", good);
    write("not-a-png.png", "GIF89a and so on");
    write("truncated.png", good.substr(0, good.size() - 20));
    write("signature-only.png", good.substr(0, 5));
    std::string bad_crc = good;
    bad_crc[29] = static_cast<char>(bad_crc[29] ^ 1);  // the checksum of IHDR
    write("bad-checksum.png", bad_crc);

    // Whole chunks whose image data does not inflate: libpng's (and zlib's)
    // reason is part of the message.
    std::string damaged = good;
    const std::size_t idat = damaged.find("IDAT");
    const uint32_t length = static_cast<uint32_t>(static_cast<uint8_t>(damaged[idat - 4])) << 24 |
                            static_cast<uint32_t>(static_cast<uint8_t>(damaged[idat - 3])) << 16 |
                            static_cast<uint32_t>(static_cast<uint8_t>(damaged[idat - 2])) << 8 |
                            static_cast<uint8_t>(damaged[idat - 1]);
    for (std::size_t i = idat + 6; i < idat + 4 + length; ++i)
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(damaged.data() + idat), length + 4);
    for (int b = 0; b < 4; ++b)
        damaged[idat + 4 + length + static_cast<std::size_t>(b)] = static_cast<char>(crc >> (24 - 8 * b));
    write("damaged-data.png", damaged);

    png_recipe off = levels_picture(kind_named("grey8"), 48, 48, 1);
    off.samples = [](int x, int y) { return std::vector<uint32_t>{x == 17 && y == 30 ? 128u : GREY[level_at(x, y, 1)]}; };
    write("off-level.png", make_png(off));
    png_recipe off16 = levels_picture(kind_named("grey16"), 48, 48, 1);
    off16.samples = [](int x, int y) {
        const uint32_t g = GREY[level_at(x, y, 1)] * 257u;
        return std::vector<uint32_t>{x == 5 && y == 2 ? g + 1 : g};
    };
    write("off-level16.png", make_png(off16));
    png_recipe two = levels_picture(kind_named("grey8"), 96, 96, 2);
    two.samples = [](int x, int y) { return std::vector<uint32_t>{x == 9 && y == 4 ? 255u : GREY[level_at(x, y, 2)]}; };
    write("two-levels-in-a-block.png", make_png(two));
    png_recipe odd = levels_picture(kind_named("grey8"), 50, 48, 1);
    write("50x48.png", make_png(odd));
    png_recipe wide = levels_picture(kind_named("grey8"), 128, 48, 1);
    write("128x48.png", make_png(wide));

    const char* inputs[] = {"not-a-png.png", "truncated.png", "signature-only.png", "bad-checksum.png",
                            "damaged-data.png", "off-level.png", "off-level16.png", "50x48.png", "128x48.png",
                            "missing.png"};
    for (const char* in : inputs)
        run("png_refused", false, PNG2VEXA + "../in/" + in + " out.vxa");
    run("png_refused", false, PNG2VEXA + "-scale:2 ../in/two-levels-in-a-block.png out.vxa");
    run("png_refused", false, PNG2VEXA + "-scale:3 ../in/128x48.png out.vxa");
    run("png_refused", false, PNG2VEXA + "../in/good.png missing/out.vxa");
    run("png_refused", false, PNG2VEXA + "../in/good.png");
    run("png_refused", false, PNG2VEXA + "-x ../in/good.png out.vxa");
    run("png_refused", false, PNG2VEXA + "-scale:0 ../in/good.png out.vxa");
    run("png_refused", false, PNG2VEXA + "-scale:9 ../in/good.png out.vxa");
    run("png_refused", false, PNG2VEXA + "-scale:two ../in/good.png out.vxa");
    run("png_refused", false, PNG2VEXA + "-quantise:1 ../in/good.png out.vxa");
}

void vexa_inputs()
{
    // Every length: the three sizes, a longer file (its first 576 bytes),
    // and one that is no size.
    const int LENGTHS[] = {576, 256, 384, 600};
    uint32_t seed = 100;
    for (int length : LENGTHS) {
        std::string v = random_bytes(static_cast<std::size_t>(length), seed++);
        v[0] = static_cast<char>(0xE4);  // levels 0, 1, 2, 3 from the left
        v[1] = static_cast<char>(0x1B);  // 3, 2, 1, 0
        const std::string name = "v" + std::to_string(length) + ".vxa";
        write(name, v);
        for (int scale = 1; scale <= 8; ++scale) {
            const std::string options = "-scale:" + std::to_string(scale) + (scale % 2 == 0 ? " -r " : " ");
            run("vexa2png", true, VEXA2PNG + options + "../in/" + name + " out.png");
        }
        run("vexa2png", true, VEXA2PNG + "../in/" + name + " out.png");
        run("vexa2png", true, VEXA2PNG + "-r ../in/" + name + " out.png");
        // The palette PNG of the levels themselves.
        run("vexa2png", true, VEXA2PNG + "-indexed ../in/" + name + " out.png");
        run("vexa2png", true, VEXA2PNG + "-indexed -r -scale:3 ../in/" + name + " out.png");
        run("vexa2png", true, VEXA2PNG + "-scale:8 -indexed ../in/" + name + " out.png");
    }
    write("v300.vxa", random_bytes(300, seed++));
    run("vexa2png", false, VEXA2PNG + "../in/v300.vxa out.png");
    run("vexa2png", false, VEXA2PNG + "../in/missing.vxa out.png");
    run("vexa2png", false, VEXA2PNG + "../in/v576.vxa missing/out.png");
    run("vexa2png", false, VEXA2PNG + "../in/v576.vxa");
    run("vexa2png", false, VEXA2PNG + "-quantise ../in/v576.vxa out.png");
    run("vexa2png", false, VEXA2PNG + "-scale:9 ../in/v576.vxa out.png");
    run("vexa2png", false, VEXA2PNG + "-r:1 ../in/v576.vxa out.png");
    run("vexa2png", false, VEXA2PNG + "-indexed:1 ../in/v576.vxa out.png");
    run("vexa2png", false, VEXA2PNG + "-indexed ../in/v300.vxa out.png");
}

// A screen of every level in every position, with runs of one level (which
// the PNG encoder's run-length deflate meets) and rows repeated.
void screen_inputs()
{
    std::string screen = random_bytes(65536, 7);
    for (std::size_t row = 0; row < 256; ++row) {
        char* line = &screen[row * 256];
        if (row % 8 == 1)
            std::fill(line, line + 256, static_cast<char>(0x55 * (row / 8 % 4)));
        else if (row % 8 == 2)
            std::copy(line - 256, line, line);
        else if (row % 8 == 5)
            std::fill(line + 40, line + 120, '\0');
    }
    write("screen", screen);
    const char* options[] = {"", "-scale:2 ", "-tall ", "-scale:3 -tall ", "-scale:8 "};
    for (const char* o : options)
        run("vexascreen_png", true, std::string("vexascreen png ") + o + "out.png");
    run("vexascreen_png", false, "vexascreen png -scale:9 out.png");
    run("vexascreen_png", false, "vexascreen png missing/out.png");
    run("vexascreen_png", false, "vexascreen png");
}

// The text picture that vexadump gives of an image of this width: four
// pixels a byte, levels as " ./%", CR LF after each row.
std::string text_picture(const std::string& bytes, int width)
{
    static const char CHARS[] = " ./%";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto v = static_cast<unsigned char>(bytes[i]);
        for (int k = 0; k < 4; ++k)
            text += CHARS[(v >> (2 * k)) & 3];
        if ((i + 1) % static_cast<std::size_t>(width / 4) == 0)
            text += "\r\n";
    }
    return text;
}

// vexadump and txt2vexa: every size, -r before and after the name, text
// pictures with CR CR LF, LF only and a Ctrl-Z, names that are not ASCII,
// usage lines by the Windows name.
void text_tool_inputs()
{
    const int SIZES[][2] = {{576, 48}, {256, 32}, {384, 64}};  // bytes, width
    uint32_t seed = 200;
    for (const auto& [length, width] : SIZES) {
        for (int k = 1; k <= 3; ++k) {
            const std::string name = "t" + std::to_string(length) + "-" + std::to_string(k) + ".vxa";
            const std::string bytes = random_bytes(static_cast<std::size_t>(length), seed++);
            write(name, bytes);
            run("vexadump", true, "vexadump ../in/" + name);
            run("vexadump", true, "vexadump -r ../in/" + name);
            run("vexadump", true, "vexadump ../in/" + name + " /r");
            if (length == 256 && k == 1)
                write("pic256.txt", text_picture(bytes, width));
            if (length == 576 && k == 1) {
                std::string crcrlf = text_picture(bytes, width);
                for (std::size_t at = crcrlf.find("\r\n"); at != std::string::npos; at = crcrlf.find("\r\n", at + 3))
                    crcrlf.insert(at, "\r");
                write("crcrlf.txt", crcrlf);
            }
            if (length == 384 && k == 2) {
                std::string lf = text_picture(bytes, width);
                lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
                write("lf.txt", lf);
            }
        }
    }
    const std::string pic = text_picture(random_bytes(256, 200 + 3), 32);  // t256-1.vxa's
    write("ctrlz.txt", pic.substr(0, 300) + "\x1A" + pic.substr(300));
    write("ctrlz-line.txt", pic.substr(0, 10 * 34) + "\x1Agarbage\r\n");
    write("t300.vxa", random_bytes(300, seed++));

    run("vexadump", false, "vexadump ../in/t300.vxa");
    run("vexadump", false, "vexadump ../in/missing.vxa");
    run("vexadump", false, "vexadump screen", "screen:folder");
    run("vexadump", true, "vexadump -r 顔.vxa", "copy:t576-2.vxa:顔.vxa");
    run("vexadump", false, "vexadump");
    run("vexadump", false, "txt2vexa one.txt");
    run("vexadump", false, "vexashow face.vxa");
    run("vexadump", false, "vexascreen");

    for (const char* t : {"pic256", "crcrlf", "lf"})
        run("txt2vexa", true, std::string("txt2vexa ../in/") + t + ".txt out.vxa");
    // A Ctrl-Z ends the text before the picture is whole.
    for (const char* t : {"ctrlz", "ctrlz-line"})
        run("txt2vexa", false, std::string("txt2vexa ../in/") + t + ".txt out.vxa");
    run("txt2vexa", true, "txt2vexa ../in/pic256.txt 家.vxa");
    run("txt2vexa", true, "txt2vexa ../in/pic256.txt old.vxa", "copy:t256-2.vxa:old.vxa");
    run("txt2vexa", false, "txt2vexa ../in/missing.txt out.vxa");
    run("txt2vexa", false, "txt2vexa ../in/pic256.txt no/such/out.vxa");
}

// vexashow at wrapped and far coordinates, with -r, on a fresh screen, one
// that is not there yet and ones it cannot use; vexascreen's terminal
// preview, clear and text on a drawn screen.
void screen_program_inputs()
{
    write("zeros", std::string(65536, '\0'));
    write("short", std::string(65535, '\0'));
    const char* POSITIONS[] = {"0 0", "100 50", "630 230", "65535 65535", "65536 65791", "32767 32767",
                               "600 200", "+16 16px"};
    for (const char* xy : POSITIONS) {
        for (const char* f : {"t576-1.vxa", "t256-2.vxa", "t384-3.vxa"}) {
            run("vexashow", true, std::string("vexashow ../in/") + f + " " + xy, "screen:zeros");
            run("vexashow", true, std::string("vexashow -r ../in/") + f + " " + xy, "screen:zeros");
        }
    }
    run("vexashow", true, "vexashow ../in/t576-2.vxa 10 10", "screen:none");
    run("vexashow", false, "vexashow ../in/t576-2.vxa 10 10", "screen:short");
    run("vexashow", false, "vexashow ../in/t576-2.vxa 10 10", "screen:folder");

    for (const char* opts : {"", " -width:8", " -width:640", " -tall", " -width:33 -tall"})
        run("vexascreen", true, std::string("vexascreen term") + opts, "screen:screen");
    for (const char* setup : {"screen:none", "screen:short", "screen:folder"})
        run("vexascreen", false, "vexascreen term", setup);
    for (int level = 0; level <= 3; ++level)
        run("vexascreen", true, "vexascreen clear " + std::to_string(level), "screen:screen");
    run("vexascreen", false, "vexascreen clear 4", "screen:screen");
    run("vexascreen", true, "vexascreen text 5 7 Hello, ワールド", "screen:screen");
    run("vexascreen", true, "vexascreen text 600 230 AB -sjis", "screen:screen");
    run("vexascreen", false, "vexascreen text 0 0", "screen:screen");
    run("vexascreen", false, "vexascreen text 0 0 😀", "screen:screen");

    // 36 pictures of 32 x 32 at odd columns, whose edge columns share screen
    // bytes: compare_programs.sh draws them one after another on Linux and
    // all at once on Windows.
    for (int i = 0; i < 36; ++i) {
        const std::string name = "many" + std::to_string(i) + ".vxa";
        write(name, random_bytes(256, 300 + static_cast<uint32_t>(i)));
        run("vexashow_at_once", true,
            "vexashow ../in/" + name + " " + std::to_string(3 + 32 * (i % 18)) + " " + std::to_string(5 + 40 * (i / 18)));
    }
}

// A relative path of five folders of 60 characters, 304 in all: with a
// name in it, longer than the 260 characters that Windows' calls allow a
// path unless it is given in full with the \\?\ prefix.  Folder k is the
// k-th piece of `pieces` repeated (UTF-8; 60 a whole number of its
// characters).
std::string long_folder(const std::vector<std::string>& pieces)
{
    std::string path;
    for (const std::string& piece : pieces) {
        const auto chars = std::count_if(piece.begin(), piece.end(), [](char c) { return (c & 0xC0) != 0x80; });
        if (!path.empty())
            path += "/";
        for (long n = 0; n < 60; n += chars)
            path += piece;
    }
    return path;
}

// Every program with inputs, outputs and screens whose paths are longer
// than 300 characters, some of them not ASCII: reading, writing a new file
// and replacing an old one, a screen that is there and one made with its
// folders; and the failures that must leave nothing behind (a missing
// folder, a folder in the target's place or the screen's, a screen cut
// short).
void long_path_inputs()
{
    const std::string L = long_folder({"a", "b", "c", "d", "e"});
    const std::string J = long_folder({"画像", "顔", "家と庭", "ワールド", "名前"});
    const std::string G = "long_paths";
    run(G, true, "txt2vexa ../in/pic256.txt " + L + "/out.vxa", "dir:" + L);
    run(G, true, "txt2vexa ../in/pic256.txt " + L + "/old.vxa", "copy:t256-2.vxa:" + L + "/old.vxa");
    run(G, true, "txt2vexa " + L + "/pic.txt " + L + "/out.vxa", "copy:pic256.txt:" + L + "/pic.txt");
    run(G, true, "txt2vexa ../in/pic256.txt " + J + "/家.vxa", "dir:" + J);
    // A file name of 250 characters, near the most one name may have: its
    // new file beside it must not take a longer name.
    const std::string leaf = std::string(246, 'n') + ".vxa";
    run(G, true, "txt2vexa ../in/pic256.txt " + L + "/" + leaf, "dir:" + L);
    run(G, true, "txt2vexa ../in/pic256.txt " + L + "/" + leaf, "dir:" + L + ",copy:t256-2.vxa:" + L + "/" + leaf);
    run(G, true, "vexadump " + L + "/in.vxa", "copy:t576-1.vxa:" + L + "/in.vxa");
    run(G, true, "vexadump -r " + J + "/顔.vxa", "copy:t576-2.vxa:" + J + "/顔.vxa");
    run(G, true, "vexa2png " + L + "/in.vxa " + L + "/out.png", "copy:t576-1.vxa:" + L + "/in.vxa");
    run(G, true, "png2vexa " + L + "/in.png " + L + "/out.vxa", "copy:good.png:" + L + "/in.png");
    run(G, true, "img2vexa " + L + "/in.png " + L + "/out.vxa", "copy:photo-rgb8-160x120.png:" + L + "/in.png");

    const std::string screen = "copy:screen:" + L + "/screen,screen-path:" + L + "/screen";
    run(G, true, "vexashow ../in/t576-1.vxa 10 10", "copy:zeros:" + L + "/screen,screen-path:" + L + "/screen");
    run(G, true, "vexashow ../in/t576-1.vxa 10 10", "screen-path:" + L + "/new/screen");
    run(G, true, "vexashow -r ../in/t256-2.vxa 600 200", "screen-path:" + J + "/screen");
    run(G, true, "vexascreen png " + L + "/out.png", screen);
    run(G, true, "vexascreen term -width:80", screen);
    run(G, true, "vexascreen clear 2", screen);
    run(G, true, "vexascreen text 5 7 Hello", screen);
    run(G, true, "vexascreen grab 8 8 32x32 " + L + "/out.vxa", screen);

    run(G, false, "txt2vexa ../in/pic256.txt " + L + "/no/such/out.vxa", "dir:" + L);
    run(G, false, "txt2vexa ../in/pic256.txt " + L + "/folder", "dir:" + L + "/folder");
    run(G, false, "png2vexa ../in/good.png " + L + "/folder", "dir:" + L + "/folder");
    run(G, false, "vexadump " + L + "/missing.vxa", "dir:" + L);
    run(G, false, "vexashow ../in/t576-1.vxa 10 10", "dir:" + L + "/screen,screen-path:" + L + "/screen");
    run(G, false, "vexashow ../in/t576-1.vxa 10 10", "copy:short:" + L + "/screen,screen-path:" + L + "/screen");
    run(G, false, "vexascreen term", "dir:" + L + ",screen-path:" + L + "/screen");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fputs("usage: vexa_compare_inputs DIR [SEED]\n", stderr);
        return 1;
    }
    dir = argv[1];
    cases.open(dir + "/cases", std::ios::binary);
    try {
        if (argc == 3)
            base_seed = static_cast<uint32_t>(std::stoul(argv[2]));
        png_inputs();
        png_refusals();
        vexa_inputs();
        screen_inputs();
        text_tool_inputs();
        screen_program_inputs();
        long_path_inputs();
        img2vexa_inputs(dir, cases, base_seed);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vexa_compare_inputs: %s\n", e.what());
        return 2;
    }
    cases.close();
    if (!cases) {
        std::fputs("vexa_compare_inputs: cannot write the list of cases\n", stderr);
        return 2;
    }
    return 0;
}
