// The img2vexa part of the comparison of the Windows programs with the
// Linux ones (compare_inputs.cpp, compare_programs.sh): photo-like
// pictures made from a seed, as PNGs of every kind img2vexa reads and as
// baseline and progressive JPEGs (small, and large enough that the decoder
// reduces them), drawings of a few colours for -levels:rank and -map, damaged
// and empty files, and the runs of every option over them.
#include "compare_img_inputs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <png.h>

#include "png_maker.h"
#ifdef VEXA_COMPARE_JPEG
#include "jpeg_maker.h"
#endif

namespace {

// Gives the functions below one place to leave their work: write makes an input file in dir, and
// run adds a line to the case list naming a command to be run later. The commands reach a file as
// ../in/ plus the name given to write, so dir has to be what ../in means where they run. A const
// output can still add cases, because the stream is held by pointer.
struct output {
    std::string dir;
    std::ostream* cases;
    uint32_t base_seed;  // added to every seed of a picture

    void write(const std::string& name, const std::string& bytes) const
    {
        // Binary mode keeps the bytes as given; in text mode Windows would put a carriage return
        // before each newline byte and spoil the pictures.
        std::ofstream f(dir + "/" + name, std::ios::binary);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A stream that failed to open is also in a failed state here, so this one test covers a
        // missing directory as well.
        if (!f)
            throw std::runtime_error("cannot write " + name);
    }

    // With "img_png", true and "-r ../in/a.png out.vxa" the line is "img_png ok - img2vexa -r
    // ../in/a.png out.vxa". False writes "any" in place of "ok", which does not demand a failure.
    void run(const std::string& group, bool must_succeed, const std::string& args) const
    {
        *cases << group << (must_succeed ? " ok - " : " any - ") << "img2vexa " << args << "\n";
    }
};

// A photo-like picture: soft gradients, a few blurred discs of colour,
// fine texture and an alpha that fades across it, all drawn from the seed.
// Colours are 0 to 1; the picture is worked out once, before any file is
// made of it.
struct photo {
    int width, height;
    // Row by row from the top, each pixel as red, green, blue, alpha. The element count is worked
    // out in int before it is widened, so width * height * 4 must fit an int.
    std::vector<double> rgba;  // width * height * 4

    // Random numbers are drawn in a fixed order: six for each disc, then sky and ground, then
    // three of grain a pixel. Adding or moving a draw changes what follows it, and so the picture
    // a seed stands for.
    photo(int w, int h, uint32_t seed) : width(w), height(h), rgba(static_cast<std::size_t>(w * h * 4))
    {
        std::mt19937 gen(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        struct disc {
            double x, y, r, c[3];
        };
        // Braced lists are evaluated from left to right, which fixes which draw becomes x, y,
        // radius and colour. The radius is 0.1 to 0.4 of the longer side, so 16 to 64 pixels for a
        // 160x120 photo.
        std::vector<disc> discs(6);
        for (disc& d : discs)
            d = {unit(gen) * w, unit(gen) * h, (0.1 + 0.3 * unit(gen)) * std::max(w, h), {unit(gen), unit(gen), unit(gen)}};
        const double sky[3] = {unit(gen), unit(gen), unit(gen)}, ground[3] = {unit(gen), unit(gen), unit(gen)};
        std::normal_distribution<double> grain(0.0, 0.03);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The slanted gradient runs from 0 at the top left to just under 1 at the bottom
                // right: at (159, 119) of 160x120 it is 166.7 / 168, about 0.99.
                const double t = (y + 0.3 * x) / (h + 0.3 * w);
                double c[3];
                for (int k = 0; k < 3; ++k)
                    c[k] = sky[k] * (1 - t) + ground[k] * t;
                // Discs are blended in order, so a later one lies over an earlier one. The weight
                // is 1 at the centre, 0.5625 at half the radius, and reaches 0 smoothly at the
                // rim, leaving no hard edge.
                for (const disc& d : discs) {
                    const double dist = std::hypot(x - d.x, y - d.y) / d.r;
                    const double weight = dist < 1 ? (1 - dist * dist) * (1 - dist * dist) : 0.0;
                    for (int k = 0; k < 3; ++k)
                        c[k] = c[k] * (1 - weight) + d.c[k] * weight;
                }
                double* p = &rgba[static_cast<std::size_t>((y * w + x) * 4)];
                // The grain can push a channel below 0 or above 1; the clamp keeps the range that
                // scaled needs to stay within its maximum.
                for (int k = 0; k < 3; ++k)
                    p[k] = std::clamp(c[k] + grain(gen), 0.0, 1.0);
                // Opaque for the first seventh of the width and fully transparent for the last: at
                // width 160, alpha is 1 up to x = 22 and 0 from x = 138.
                p[3] = std::clamp(1.2 - 1.4 * static_cast<double>(x) / w, 0.0, 1.0);
            }
        }
    }

    // The caller must keep x and y inside the picture, as nothing is checked here. The pointer
    // leads to four doubles and is good for as long as the photo lives.
    const double* at(int x, int y) const { return &rgba[static_cast<std::size_t>((y * width + x) * 4)]; }
};

// Rounds to the nearest step, halves upwards: 0.5 with a maximum of 255 gives 128. It expects v
// from 0 to 1, since a negative value would wrap round in the unsigned result.
uint32_t scaled(double v, uint32_t max) { return static_cast<uint32_t>(std::lround(v * max)); }

// The weights add up to 1, so a grey made from channels of 0 to 1 stays in that range and can go
// straight to scaled.
double grey_of(const double* p) { return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]; }

// The photo as a PNG of one kind.  A palette holds 256 colours of 3 bits of
// red and green and 2 of blue (with an alpha for each under tRNS).
std::string photo_png(const photo& ph, int color_type, int bit_depth, bool interlaced, bool trns = false)
{
    png_recipe s;
    s.width = ph.width;
    s.height = ph.height;
    s.color_type = color_type;
    s.bit_depth = bit_depth;
    s.interlaced = interlaced;
    // The largest sample value: 255 for 8 bits and 65535 for 16. The palette case of the sampler
    // does not use it.
    const uint32_t max = (1u << bit_depth) - 1;
    if (color_type == PNG_COLOR_TYPE_PALETTE) {
        // The index is read as three bits of red, three of green and two of blue, each stretched
        // to 0-255. Index 227 (111 000 11) becomes 0xFF00FF. The sampler's default case packs its
        // index in the same layout, so the two must change together.
        for (uint32_t i = 0; i < 256; ++i)
            s.palette.push_back(((i >> 5) * 255 / 7) << 16 | (((i >> 2) & 7) * 255 / 7) << 8 | (i & 3) * 85);
        // Every fifth entry is fully transparent and the rest run from 255 down to 75 (entry 13
        // has 13 % 7 = 6, so 75). Alpha here follows the palette index, not the photo's own alpha.
        if (trns)
            for (uint32_t i = 0; i < 256; ++i)
                s.palette_alpha.push_back(static_cast<uint8_t>(i % 5 == 0 ? 0 : 255 - i % 7 * 30));
    }
    // Returns as many values as the colour type has channels. The photo is held by reference,
    // which is enough because make_png is called before this function returns.
    s.samples = [&ph, color_type, max](int x, int y) -> std::vector<uint32_t> {
        const double* p = ph.at(x, y);
        switch (color_type) {
        case PNG_COLOR_TYPE_GRAY:
            return {scaled(grey_of(p), max)};
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return {scaled(grey_of(p), max), scaled(p[3], max)};
        case PNG_COLOR_TYPE_RGB:
            return {scaled(p[0], max), scaled(p[1], max), scaled(p[2], max)};
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return {scaled(p[0], max), scaled(p[1], max), scaled(p[2], max), scaled(p[3], max)};
        default:
            // Palette pictures come here, with one index a pixel: red 1, green 0.5, blue 0 gives 7
            // << 5 | 4 << 2 | 0 = 240.
            return {scaled(p[0], 7) << 5 | scaled(p[1], 7) << 2 | scaled(p[2], 3)};
        }
    };
    return make_png(s);
}

#ifdef VEXA_COMPARE_JPEG
std::string photo_jpeg(const photo& ph, int components, bool progressive, int quality = 90)
{
    jpeg_recipe r;
    r.width = ph.width;
    r.height = ph.height;
    r.components = components;
    r.progressive = progressive;
    r.quality = quality;
    r.samples = [&ph, components](int x, int y) -> std::vector<uint8_t> {
        const double* p = ph.at(x, y);
        auto byte = [](double v) { return static_cast<uint8_t>(scaled(v, 255)); };
        if (components == 1)
            return {byte(grey_of(p))};
        // In inverted CMYK 255 means no ink, so red, green and blue can stand directly for cyan,
        // magenta and yellow.
        if (components == 4)  // inverted CMYK, no black ink
            return {byte(p[0]), byte(p[1]), byte(p[2]), 255};
        return {byte(p[0]), byte(p[1]), byte(p[2])};
    };
    return make_jpeg(r);
}
#endif

// A drawing of a few flat colours in stripes and blocks, each pixel one of
// colours (0xRRGGBB), as an RGB PNG.
std::string drawing_png(int width, int height, const std::vector<uint32_t>& colours)
{
    png_recipe s;
    s.width = width;
    s.height = height;
    s.color_type = PNG_COLOR_TYPE_RGB;
    s.bit_depth = 8;
    // Must not be 0, as it divides in the sampler: a drawing needs at least one colour.
    const int n = static_cast<int>(colours.size());
    s.samples = [colours, n](int x, int y) {
        // Stripes five pixels wide step on by one colour every three rows, and the product term
        // bends the pattern further from the corner. With four colours, (20, 10) gives 4 + 3 + 2 =
        // 9, and 9 % 4 picks the second.
        const uint32_t c = colours[static_cast<std::size_t>((x / 5 + y / 3 + (x * y) / 97) % n)];
        return std::vector<uint32_t>{c >> 16, (c >> 8) & 0xFF, c & 0xFF};
    };
    return make_png(s);
}

// These three lists are crossed in full for the PNG modes: 3 * 3 * 4 = 36 option strings. The
// large progressive JPEG takes sizes and modes only, 9 runs.
const char* const SIZES[] = {"-size:48x48", "-size:32x32", "-size:64x24"};
const char* const MODES[] = {"-fit", "-fill", "-stretch"};
const char* const DITHERS[] = {"-dither:fs", "-dither:atkinson", "-dither:ordered", "-dither:none"};

// Options in a spread of combinations, each option in several of them.
const char* const SPREAD[] = {
    "",
    "-r",
    "-size:32x32 -fill",
    "-size:64x24 -stretch -dither:atkinson",
    "-size:64x24 -fit -bg:2 -dither:ordered",
    "-dither:none -normalise",
    "-gamma:2.2 -r",
    "-gamma:0.45 -dither:atkinson -fill",
    "-size:64x24 -fill -normalise -gamma:1.4",
    "-normalise -dither:ordered -size:32x32",
    "-map:9bbc0f,8bac0f,306230,0f380f",
    "-fit -bg:3 -r -size:32x32",
};

// Besides its own runs, this writes photos that refusals and more_inputs name in their commands,
// such as photo-rgb8-160x120.png. Renaming a kind or changing a size here means changing those
// commands too.
void photo_inputs(const output& o)
{
    struct png_kind {
        // Becomes part of the file name, so it must differ between kinds; a second write under one
        // name would replace the first file.
        const char* name;
        int color_type, bit_depth;
        bool interlaced, trns;
    };
    const png_kind KINDS[] = {
        {"grey8", PNG_COLOR_TYPE_GRAY, 8, false, false},
        {"grey16", PNG_COLOR_TYPE_GRAY, 16, false, false},
        {"grey16_interlaced", PNG_COLOR_TYPE_GRAY, 16, true, false},
        {"grey_alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
        {"rgb8", PNG_COLOR_TYPE_RGB, 8, false, false},
        {"rgb16", PNG_COLOR_TYPE_RGB, 16, false, false},
        {"rgb8_interlaced", PNG_COLOR_TYPE_RGB, 8, true, false},
        {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},
        {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
        {"rgba16_interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 16, true, false},
        {"palette8", PNG_COLOR_TYPE_PALETTE, 8, false, false},
        {"palette8_trns", PNG_COLOR_TYPE_PALETTE, 8, false, true},
        {"palette8_interlaced", PNG_COLOR_TYPE_PALETTE, 8, true, false},
    };
    // Each photo takes the next seed, so one added in the middle changes the pictures after it.
    // The JPEG photos come last, so building without JPEG leaves the PNG ones as they are.
    uint32_t seed = 2100 + o.base_seed;
    // Sizes of every shape: smaller than the vexa image (enlarged), wider,
    // taller, and odd.
    const photo landscape(160, 120, seed++), portrait(37, 61, seed++), small(21, 17, seed++);
    for (const png_kind& k : KINDS) {
        const std::string name = std::string("photo-") + k.name;
        o.write(name + "-160x120.png", photo_png(landscape, k.color_type, k.bit_depth, k.interlaced, k.trns));
        o.write(name + "-37x61.png", photo_png(portrait, k.color_type, k.bit_depth, k.interlaced, k.trns));
        // Twelve option strings on the landscape and two runs on the portrait make 14 cases for
        // each kind. The empty string tries the defaults.
        for (const char* options : SPREAD)
            o.run("img_png", true, std::string(options) + " ../in/" + name + "-160x120.png out.vxa");
        o.run("img_png", true, "-fill ../in/" + name + "-37x61.png out.vxa");
        o.run("img_png", true, "-size:64x24 ../in/" + name + "-37x61.png out.vxa");
    }
    o.write("photo-rgb8-21x17.png", photo_png(small, PNG_COLOR_TYPE_RGB, 8, false));

    // Every size, way of fitting and dithering, on a photo and a small one.
    for (const char* size : SIZES)
        for (const char* mode : MODES)
            for (const char* dither : DITHERS) {
                const std::string options = std::string(size) + " " + mode + " " + dither;
                o.run("img_modes", true, options + " ../in/photo-rgb8-160x120.png out.vxa");
                o.run("img_modes", true, options + " ../in/photo-rgb8-21x17.png out.vxa");
            }
    for (int bg = 0; bg <= 3; ++bg) {
        o.run("img_modes", true, "-bg:" + std::to_string(bg) + " ../in/photo-rgb8-160x120.png out.vxa");
        o.run("img_modes", true, "-bg:" + std::to_string(bg) + " -r -size:64x24 ../in/photo-grey16-37x61.png out.vxa");
    }
    // These must succeed, from 0.2 to 5 and with up to three decimals; refusals tries values just
    // past them: 0.1, 6 and 1.2345.
    const char* const GAMMAS[] = {"0.2", "0.5", "1", "1.8", "2.2", "3.333", "5"};
    for (const char* g : GAMMAS) {
        o.run("img_modes", true, std::string("-gamma:") + g + " ../in/photo-rgba16-160x120.png out.vxa");
        o.run("img_modes", true, std::string("-normalise -gamma:") + g + " -dither:none ../in/photo-grey8-160x120.png out.vxa");
    }

    // A large photo: the area mean over many pixels per vexa pixel.
    const photo large(1000, 700, seed++);
    o.write("photo-rgb8-1000x700.png", photo_png(large, PNG_COLOR_TYPE_RGB, 8, false));
    o.write("photo-rgba16-1000x700-interlaced.png", photo_png(large, PNG_COLOR_TYPE_RGB_ALPHA, 16, true));
    for (const char* options : SPREAD) {
        o.run("img_large", true, std::string(options) + " ../in/photo-rgb8-1000x700.png out.vxa");
        o.run("img_large", true, std::string(options) + " ../in/photo-rgba16-1000x700-interlaced.png out.vxa");
    }

#ifdef VEXA_COMPARE_JPEG
    // JPEGs: grey and RGB (and an inverted CMYK), baseline and progressive,
    // small ones and large ones that the decoder reads reduced (1/2 to 1/8
    // by the size asked for).
    struct jpeg_kind {
        const char* name;
        int components;
        bool progressive;
    };
    const jpeg_kind JPEGS[] = {
        {"grey", 1, false}, {"grey-progressive", 1, true}, {"rgb", 3, false}, {"rgb-progressive", 3, true},
        {"cmyk", 4, false},
    };
    // The sizes are repeated in the file names below as text, so both must be changed together.
    const photo wide(1000, 700, seed++), medium(300, 200, seed++), tiny(40, 30, seed++);
    for (const jpeg_kind& k : JPEGS) {
        const std::string name = std::string("photo-") + k.name;
        o.write(name + "-1000x700.jpg", photo_jpeg(wide, k.components, k.progressive));
        // Quality 75 here, against the default of 90 for the other two sizes, gives the decoder
        // differently quantised data.
        o.write(name + "-300x200.jpg", photo_jpeg(medium, k.components, k.progressive, 75));
        o.write(name + "-40x30.jpg", photo_jpeg(tiny, k.components, k.progressive));
        for (const char* options : SPREAD) {
            o.run("img_jpeg", true, std::string(options) + " ../in/" + name + "-1000x700.jpg out.vxa");
            o.run("img_jpeg", true, std::string(options) + " ../in/" + name + "-300x200.jpg out.vxa");
        }
        o.run("img_jpeg", true, "../in/" + name + "-40x30.jpg out.vxa");
        o.run("img_jpeg", true, "-stretch -dither:ordered ../in/" + name + "-40x30.jpg out.vxa");
    }
    // Every size and way of fitting on a large one: each gives another
    // reduction.
    for (const char* size : SIZES)
        for (const char* mode : MODES)
            o.run("img_jpeg", true, std::string(size) + " " + mode + " ../in/photo-rgb-progressive-1000x700.jpg out.vxa");
    const std::string whole = photo_jpeg(medium, 3, false);
    o.write("truncated.jpg", whole.substr(0, whole.size() / 2));
    o.write("header-only.jpg", whole.substr(0, 300));
    std::string damaged = whole;
    // Overwrites 64 bytes from a third of the way in and keeps the length. In JPEG data 0xFF
    // introduces a marker, so this disturbs the decoding itself. The range stays inside the string
    // for a file of 96 bytes or more.
    for (std::size_t i = damaged.size() / 3; i < damaged.size() / 3 + 64; ++i)
        damaged[i] = static_cast<char>(0xFF);
    o.write("damaged.jpg", damaged);
    for (const char* in : {"truncated.jpg", "header-only.jpg", "damaged.jpg"})
        o.run("img_refused", false, std::string("../in/") + in + " out.vxa");
#endif
}

void drawing_inputs(const output& o)
{
    const std::vector<uint32_t> GREENS = {0x9BBC0F, 0x8BAC0F, 0x306230, 0x0F380F};
    struct drawing {
        const char* name;
        int width, height;
        std::vector<uint32_t> colours;
    };
    // By the weights of grey_of, the first three colours of equal-greys come to about 128.0, 128.6
    // and 127.4, so they are nearly tied in brightness while differing in colour.
    const drawing DRAWINGS[] = {
        {"greens-48x48", 48, 48, GREENS},
        {"greens-96x96", 96, 96, GREENS},
        {"greens-64x24", 64, 24, GREENS},
        {"three-48x48", 48, 48, {0xFF0000, 0x00FF00, 0x0000FF}},
        {"two-32x32", 32, 32, {0x202020, 0xE0E0E0}},
        {"one-48x48", 48, 48, {0x6080A0}},
        {"equal-greys-48x48", 48, 48, {0x808080, 0x7F8181, 0x817F7F, 0x000000}},
        {"five-48x48", 48, 48, {0x000000, 0x404040, 0x808080, 0xC0C0C0, 0xFFFFFF}},
    };
    for (const drawing& d : DRAWINGS) {
        const std::string file = std::string("drawing-") + d.name + ".png";
        o.write(file, drawing_png(d.width, d.height, d.colours));
        // With more than four colours the rank runs are not marked as having to succeed, which
        // here concerns only five-48x48. The grey and map runs must succeed for all drawings.
        const bool five = d.colours.size() > 4;
        o.run("img_levels", !five, "-levels:rank ../in/" + file + " out.vxa");
        o.run("img_levels", !five, "-levels:rank -r -dither:none ../in/" + file + " out.vxa");
        o.run("img_levels", !five, "-levels:rank -size:64x24 -stretch ../in/" + file + " out.vxa");
        o.run("img_levels", true, "-levels:grey ../in/" + file + " out.vxa");
        o.run("img_levels", true, "-map:9bbc0f,8bac0f,306230,0f380f ../in/" + file + " out.vxa");
        o.run("img_levels", true, "-map:#ffffff,#aaaaaa,#555555,#000000 -r -size:32x32 ../in/" + file + " out.vxa");
    }
}

// The cases here are marked "any", so a run that succeeds is not ruled out by the mark. Some use
// pictures written by drawing_inputs and photo_inputs, which must therefore be called too.
void refusals(const output& o)
{
    o.write("empty.png", "");
    o.write("not-a-picture.png", "GIF89a and so on");
    const std::string png = drawing_png(48, 48, {0, 0xFFFFFF});
    // A PNG's closing chunk takes 12 bytes, so cutting 30 also removes the 18 bytes before it.
    o.write("truncated.png", png.substr(0, png.size() - 30));
    // No function writes missing.png; it stands for an input that does not exist.
    const char* const inputs[] = {"empty.png", "not-a-picture.png", "truncated.png", "missing.png"};
    for (const char* in : inputs)
        o.run("img_refused", false, std::string("../in/") + in + " out.vxa");
    // Begins with a space so that it can be put straight after an option.
    const std::string good = " ../in/drawing-greens-48x48.png out.vxa";
    // Mostly near misses of options used elsewhere, such as -bg:4 after 0 to 3, besides missing
    // values, unexpected values and pairs like -fit -fill. Each entry is one run, even where it
    // holds two options.
    const char* const options[] = {
        "-size:48x49", "-size:10x10",    "-size",           "-dither:floyd", "-dither",       "-gamma:0.1",
        "-gamma:6",    "-gamma:1.2345",  "-gamma:x",        "-gamma:",       "-bg:4",         "-bg:-1",
        "-levels:any", "-map:ffffff,000000", "-map:gggggg,aaaaaa,555555,000000", "-map:9bbc0f,8bac0f,306230,0f380f -levels:rank",
        "-fit -fill",  "-fill -stretch", "-normalise:1",    "-x",            "-r:1",
    };
    for (const char* opt : options)
        o.run("img_refused", false, opt + good);
    // The output name is left out here, and the next case names one in a directory called missing.
    o.run("img_refused", false, "../in/drawing-greens-48x48.png");
    o.run("img_refused", false, "../in/drawing-greens-48x48.png missing/out.vxa");
    o.run("img_refused", false, "-levels:rank ../in/photo-rgb8-160x120.png out.vxa");
}

// An EXIF block (little-endian TIFF) whose IFD0 holds Orientation alone.
std::string exif_block(int orientation)
{
    // The length is given because the literal holds zero bytes; without it the string would end
    // after "II*". The 18 bytes are the header, an entry count of 1, and the entry's tag, type and
    // value count.
    std::string t("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18);
    t += static_cast<char>(orientation);
    // Three zeros fill up the entry's four-byte value, and four more say that no other directory
    // follows, for 26 bytes in all.
    t += std::string(7, '\0');
    return t;
}

// The photo as a BMP of 24 bits, bottom-up.
std::string photo_bmp(const photo& ph)
{
    // BMP rows are padded to a multiple of four bytes: a width of 90 needs 270 and takes 272.
    const int stride = (ph.width * 3 + 3) / 4 * 4;
    // The headers take 14 + 40 = 54 bytes. Starting from zeros supplies the row padding and the
    // header fields not set below, among them "no compression".
    std::string b(54 + static_cast<std::size_t>(stride * ph.height), '\0');
    const auto put32 = [&b](std::size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b[at + static_cast<std::size_t>(k)] = static_cast<char>(v >> (8 * k));
    };
    b[0] = 'B', b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(ph.width));
    // A positive height means the bottom row is stored first, which is why the row is turned over
    // when the pixel's place is worked out below.
    put32(22, static_cast<uint32_t>(ph.height));
    b[26] = 1, b[28] = 24;
    for (int y = 0; y < ph.height; ++y)
        for (int x = 0; x < ph.width; ++x) {
            const double* p = ph.at(x, y);
            const std::size_t at = 54 + static_cast<std::size_t>(stride * (ph.height - 1 - y) + 3 * x);
            // BMP stores blue, green, red, hence the reversed channel index. The photo's alpha is
            // dropped.
            for (int k = 0; k < 3; ++k)
                b[at + static_cast<std::size_t>(k)] = static_cast<char>(scaled(p[2 - k], 255));
        }
    return b;
}

// A GIF of two frames over a 256-grey palette, the second's index 0
// transparent (the first frame shows through), its LZW codes written
// uncompressed (a clear code before the table would grow past 9 bits).
std::string photo_gif(const photo& ph)
{
    std::string g = "GIF89a";
    const auto put16 = [&g](int v) { g += static_cast<char>(v & 0xFF), g += static_cast<char>(v >> 8); };
    put16(ph.width), put16(ph.height);
    // The low three bits of 0xF7 give a colour table of 2^(7+1) = 256 entries and the top bit says
    // it is present, so exactly 256 triples must follow.
    g += '\xF7', g += '\0', g += '\0';
    for (int i = 0; i < 256; ++i)
        g += std::string(3, static_cast<char>(i));
    for (int frame = 0; frame < 2; ++frame) {
        // The 4 leaves a frame in place when the next is drawn, and adding the frame number sets
        // the transparency bit for the second only. Both strings need their lengths, as the latter
        // holds zero bytes.
        g += std::string("\x21\xF9\x04", 3) + static_cast<char>(4 | frame) + std::string("\x0A\0\0\0", 4);
        g += '\x2C', put16(0), put16(0), put16(ph.width), put16(ph.height), g += '\0';
        // With 8-bit symbols, 256 is the clear code, 257 the end code, and codes start at 9 bits.
        g += '\x08';
        std::string data;
        uint32_t acc = 0;
        int bits = 0;
        // Packs 9-bit codes, lowest bit first. Fewer than 8 bits are left over between calls, so
        // at most 16 are in use. From empty, code 256 emits 0x00 and keeps one bit; code 5 then
        // emits 0x0B and keeps two.
        const auto code = [&](uint32_t c) {
            acc |= c << bits;
            for (bits += 9; bits >= 8; bits -= 8, acc >>= 8)
                data += static_cast<char>(acc & 0xFF);
        };
        for (int i = 0; i < ph.width * ph.height; ++i) {
            // The decoder's new entries start at 258, and 250 codes add 249 of them, up to 506.
            // That stays below 512, where codes would become 10 bits wide. At i = 0 this also
            // gives the opening clear code.
            if (i % 250 == 0)
                code(256);
            const double* p = ph.at(i % ph.width, i / ph.width);
            // The second frame uses the green channel, so it differs from the first, with a hole
            // at every seventh pixel. A green that rounds to 0 is transparent too.
            const uint32_t v = frame == 0 ? scaled(grey_of(p), 255) : (i % 7 == 0 ? 0 : scaled(p[1], 255));
            code(v);
        }
        code(257);
        if (bits > 0)
            data += static_cast<char>(acc & 0xFF);
        // GIF data goes in blocks of at most 255 bytes, each after its length, and a zero length
        // ends them. A 90x70 frame has 6327 codes, 7118 bytes: 27 full blocks and one of 233.
        for (std::size_t at = 0; at < data.size(); at += 255) {
            const std::string block = data.substr(at, 255);
            g += static_cast<char>(block.size());
            g += block;
        }
        g += '\0';
    }
    return g + ';';
}

// The formats past PNG and JPEG, photos turned by their EXIF, alpha over a
// level, tall pixels, palette files, frames, sheets and the whole screen.
void more_inputs(const output& o)
{
    uint32_t seed = 4100 + o.base_seed;
    const photo ph(90, 70, seed++), sheet(192, 96, seed++);
    o.write("more.bmp", photo_bmp(ph));
    o.write("more.gif", photo_gif(ph));
    // The options are compared as strings because == on two char pointers would compare addresses.
    // Frame 3 is past the two in the file, and rank meets far more than four greys.
    for (const char* options : {"", "-size:32x32 -fill", "-frame:2", "-frame:2 -levels:rank", "-frame:3"})
        o.run("img_more", std::string(options) != "-frame:3" && std::string(options) != "-frame:2 -levels:rank",
              std::string(options) + " ../in/more.gif out.vxa");
    for (const char* options : {"", "-size:64x24 -stretch", "-frame:2"})
        o.run("img_more", std::string(options) != "-frame:2", std::string(options) + " ../in/more.bmp out.vxa");
    // Orientations 5 to 8 swap width and height, which shows because the photo is 90x70 and not
    // square.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const std::string name = "turned" + std::to_string(orientation);
        png_recipe s;
        s.width = ph.width;
        s.height = ph.height;
        s.color_type = PNG_COLOR_TYPE_RGB;
        s.bit_depth = 8;
        s.chunks.push_back(png_chunk("eXIf", exif_block(orientation)));
        s.samples = [&ph](int x, int y) -> std::vector<uint32_t> {
            const double* p = ph.at(x, y);
            return {scaled(p[0], 255), scaled(p[1], 255), scaled(p[2], 255)};
        };
        o.write(name + ".png", make_png(s));
        o.run("img_more", true, "../in/" + name + ".png out.vxa");
        o.run("img_more", true, "-size:64x24 -fill ../in/" + name + ".png out.vxa");
        o.run("img_more", true, "-orient:none ../in/" + name + ".png out.vxa");
#ifdef VEXA_COMPARE_JPEG
        jpeg_recipe r;
        r.width = ph.width;
        r.height = ph.height;
        // A JPEG needs the "Exif" mark and two zero bytes before the block, whereas the PNG chunk
        // above holds it bare. The explicit 6 keeps those zeros.
        r.app1.push_back(std::string("Exif\0\0", 6) + exif_block(orientation));
        r.samples = [&ph](int x, int y) -> std::vector<uint8_t> {
            const double* p = ph.at(x, y);
            return {static_cast<uint8_t>(scaled(p[0], 255)), static_cast<uint8_t>(scaled(p[1], 255)),
                    static_cast<uint8_t>(scaled(p[2], 255))};
        };
        o.write(name + ".jpg", make_jpeg(r));
        o.run("img_more", true, "-size:32x32 ../in/" + name + ".jpg out.vxa");
#endif
    }
    for (const char* options : {"-alpha:1", "-alpha:3 -fill", "-tall", "-tall -fill -size:64x24"})
        o.run("img_more", true, std::string(options) + " ../in/photo-rgba8-160x120.png out.vxa");
    // The same four greens as the -map lists, in decimal: 155 188 15 is 9bbc0f.
    o.write("greens.gpl", "GIMP Palette\nName: greens\n#\n155 188  15 a\n139 172  15 b\n 48  98  48 c\n 15  56  15 d\n");
    o.write("greys.pal", "JASC-PAL\r\n0100\r\n4\r\n255 255 255\r\n170 170 170\r\n85 85 85\r\n0 0 0\r\n");
    // One colour more than the four a map takes, so its run below is not marked as having to
    // succeed.
    o.write("five.hex", "ffffff\naaaaaa\n555555\n000000\n123456\n");
    o.run("img_more", true, "-map:@../in/greens.gpl ../in/photo-rgb8-160x120.png out.vxa");
    o.run("img_more", true, "-map:@../in/greys.pal -fill ../in/photo-rgb8-160x120.png out.vxa");
    o.run("img_more", false, "-map:@../in/five.hex ../in/photo-rgb8-160x120.png out.vxa");
    // A sheet of 192 x 96: cells of 32 x 32, 64 x 24, 48 x 48 and 96 x 96
    // (48 x 48 at 2); a photo that is no whole number of cells.
    o.write("sheet.png", photo_png(sheet, PNG_COLOR_TYPE_RGB, 8, false));
    // The cells divide the sheet exactly, into 18, 12, 8 and 2. The 160-pixel photo in the case
    // after these holds two and a half cells of 64.
    for (const char* cells : {"-sheet:32x32", "-sheet:64x24 -dither:none", "-sheet:48x48 -keep-empty", "-sheet:96x96"})
        o.run("img_more", true, std::string(cells) + " ../in/sheet.png cell");
    o.run("img_more", false, "-sheet:64x24 ../in/photo-rgb8-160x120.png cell");
    o.run("img_more", true, "-screen ../in/photo-rgb8-160x120.png screen");
    o.run("img_more", true, "-screen -tall -fill -dither:atkinson ../in/photo-rgba16-160x120.png screen");
}

}  // namespace

// The order of the calls is the order of the cases in the list. base_seed shifts the seeds of the
// photos; the drawings and the option lists stay the same.
void img2vexa_inputs(const std::string& dir, std::ostream& cases, uint32_t base_seed)
{
    const output o{dir, &cases, base_seed};
    photo_inputs(o);
    drawing_inputs(o);
    refusals(o);
    more_inputs(o);
}
