// The bridge's PNG reader called directly: png_bridge_read_rows on PNGs of
// every kind, on files spoilt in every way the decoder tells apart, on
// image data that inflates far beyond its rows, and on a picture of 3000
// rows made as it is read.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos_out.h"
#include "heap_watch.h"
#include "png_bridge.h"
#include "picture.h"
#include "png_maker.h"
#include "support/capture.h"

#ifdef VEXA_COUNTS_INFLATE
extern uint64_t inflated_bytes_so_far;  // inflate_count.cpp
#endif

namespace {

// A reader's result as the line a program prints for it (CR LF), or "".
std::string said(const read_result& r)
{
    const std::string line = read_result_line(r);
    return line.empty() ? line : line + "\r\n";
}

// --- reading ---------------------------------------------------------------

// A source that hands out bytes in pieces: all it may at once (piece 0),
// or pieces of 1 to piece bytes by turns.
png_bridge_read_fn from_string(const std::string& bytes, int piece = 0)
{
    auto at = std::make_shared<std::size_t>(0);
    auto turn = std::make_shared<int>(0);
    return [&bytes, at, turn, piece](uint8_t* buf, int32_t n) {
        std::size_t k = std::min(static_cast<std::size_t>(n), bytes.size() - *at);
        if (piece > 0)
            k = std::min<std::size_t>(k, static_cast<std::size_t>(1 + (*turn)++ % piece));
        std::memcpy(buf, bytes.data() + *at, k);
        *at += k;
        return static_cast<int32_t>(k);
    };
}

// What a reading handed on and said.
struct reading {
    bool ok = false;
    std::string err;
    int sizes = 0;  // calls of on_size
    uint32_t width = 0, height = 0;
    std::vector<uint16_t> rgba;  // the rows, one after another
    bool in_order = true;         // each row's y was the next
    bool size_first = true;       // no row before on_size
};

reading read_png(const png_bridge_read_fn& source, bool go_on = true,
                 png_bridge_row_path path = png_bridge_row_path::automatic)
{
    reading r;
    uint32_t next = 0;
    png_bridge_rows rows;
    rows.path = path;
    rows.on_size = [&](uint32_t w, uint32_t h) {
        ++r.sizes;
        r.width = w, r.height = h;
        return go_on;
    };
    rows.on_row = [&](uint32_t y, const uint16_t* rgba) {
        r.size_first = r.size_first && r.sizes == 1;
        r.in_order = r.in_order && y == next++;
        r.rgba.insert(r.rgba.end(), rgba, rgba + 4 * static_cast<std::size_t>(r.width));
    };
    stream_capture err(PLAT_STDERR);
    read_result why;
    r.ok = png_bridge_read_rows(source, "in", rows, &why);
    EXPECT_EQ(err.text(), "");  // the reader prints nothing: its result says why
    r.err = said(why);
    return r;
}

reading read_png(const std::string& png, int piece = 0, png_bridge_row_path path = png_bridge_row_path::automatic)
{
    return read_png(from_string(png, piece), true, path);
}

// The same, each row taken in pieces (on_pixels): the pieces of a row must
// follow one another from x = 0 to its end, none longer than
// PNG_BRIDGE_PIECE, rows in order.
reading read_in_pieces(const std::string& png)
{
    reading r;
    uint32_t next = 0, x_next = 0;
    bool pieces_right = true;
    png_bridge_rows rows;
    rows.on_size = [&](uint32_t w, uint32_t h) {
        ++r.sizes;
        r.width = w, r.height = h;
        return true;
    };
    rows.on_row = [&](uint32_t, const uint16_t*) { pieces_right = false; };
    rows.on_pixels = [&](uint32_t y, uint32_t x, uint32_t n, const uint16_t* rgba) {
        r.size_first = r.size_first && r.sizes == 1;
        r.in_order = r.in_order && y == next;
        pieces_right = pieces_right && x == x_next && n >= 1 && n <= PNG_BRIDGE_PIECE && x + n <= r.width;
        x_next = x + n;
        if (x_next == r.width)
            ++next, x_next = 0;
        r.rgba.insert(r.rgba.end(), rgba, rgba + 4 * static_cast<std::size_t>(n));
    };
    stream_capture err(PLAT_STDERR);
    read_result why;
    r.ok = png_bridge_read_rows(from_string(png), "in", rows, &why);
    EXPECT_EQ(err.text(), "");  // the reader prints nothing: its result says why
    r.err = said(why);
    r.in_order = r.in_order && pieces_right && x_next == 0;
    return r;
}

// --- PNGs of every kind ----------------------------------------------------

enum class colour_chunks { gama_1, gama_045_srgb_chrm, srgb, gama_22, iccp, gama_045_chrm };

struct kind_case {
    const char* name;
    int color_type;
    int bit_depth;
    bool interlaced;
    bool transparency;  // a tRNS chunk
    colour_chunks chunks;
};

void PrintTo(const kind_case& c, std::ostream* os) { *os << c.name; }

// A sample that changes with x, y and the channel, any value of the depth.
uint32_t sample_at(int x, int y, int channel, int depth)
{
    uint32_t h = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u ^
                 static_cast<uint32_t>(channel) * 977u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h & ((1u << depth) - 1);
}

int channels(int color_type)
{
    switch (color_type) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

png_recipe kind_recipe(const kind_case& c)
{
    png_recipe s;
    s.width = 13;  // odd sizes: partial bytes at low depths, passes of every width
    s.height = 11;
    s.color_type = c.color_type;
    s.bit_depth = c.bit_depth;
    s.interlaced = c.interlaced;
    const int depth = c.bit_depth;
    if (c.color_type == PNG_COLOR_TYPE_PALETTE) {
        // Fewer entries than the depth could index, and tRNS for half of them.
        const int entries = depth == 1 ? 2 : depth == 2 ? 3 : depth == 4 ? 11 : 200;
        for (int i = 0; i < entries; ++i)
            s.palette.push_back(sample_at(i, 99, 0, 24));
        if (c.transparency) {
            for (int i = 0; i < (entries + 1) / 2; ++i)
                s.palette_alpha.push_back(static_cast<uint8_t>(sample_at(i, 98, 0, 8)));
        }
        s.samples = [entries, depth](int x, int y) {
            return std::vector<uint32_t>{sample_at(x, y, 0, depth) % static_cast<uint32_t>(entries)};
        };
    } else {
        const int n = channels(c.color_type);
        s.samples = [n, depth](int x, int y) {
            std::vector<uint32_t> v;
            for (int i = 0; i < n; ++i)
                v.push_back(sample_at(x, y, i, depth));
            return v;
        };
        // The colour of pixel 0,0 is the transparent one: it and any other
        // pixel of that colour have alpha 0.
        if (c.transparency && c.color_type == PNG_COLOR_TYPE_GRAY)
            s.grey_transparent = static_cast<int>(sample_at(0, 0, 0, depth));
        if (c.transparency && c.color_type == PNG_COLOR_TYPE_RGB)
            s.rgb_transparent = {sample_at(0, 0, 0, depth), sample_at(0, 0, 1, depth), sample_at(0, 0, 2, depth)};
    }
    switch (c.chunks) {
    case colour_chunks::gama_1: s.chunks = {gama_chunk(1.0)}; break;
    case colour_chunks::gama_045_srgb_chrm: s.chunks = {gama_chunk(0.45455), chrm_chunk(), srgb_chunk()}; break;
    case colour_chunks::srgb: s.chunks = {srgb_chunk()}; break;
    case colour_chunks::gama_22: s.chunks = {gama_chunk(2.2)}; break;
    case colour_chunks::iccp: s.chunks = {iccp_chunk()}; break;
    case colour_chunks::gama_045_chrm: s.chunks = {gama_chunk(0.45455), chrm_chunk()}; break;
    }
    return s;
}

// The RGBA the recipe's pixel must come out as: its samples scaled to 16
// bits, grey in R, G and B, the palette's entry, tRNS's alpha.
std::vector<uint16_t> expected_rgba(const png_recipe& s)
{
    const uint32_t max = (1u << s.bit_depth) - 1;
    auto wide = [max](uint32_t v) { return static_cast<uint16_t>(v * 65535u / max); };
    std::vector<uint16_t> out;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const std::vector<uint32_t> v = s.samples(x, y);
            uint16_t r, g, b, a = 65535;
            switch (s.color_type) {
            case PNG_COLOR_TYPE_PALETTE: {
                const uint32_t c = s.palette[v[0]];
                r = static_cast<uint16_t>((c >> 16) * 257), g = static_cast<uint16_t>((c >> 8 & 0xFF) * 257),
                b = static_cast<uint16_t>((c & 0xFF) * 257);
                if (v[0] < s.palette_alpha.size())
                    a = static_cast<uint16_t>(s.palette_alpha[v[0]] * 257);
                break;
            }
            case PNG_COLOR_TYPE_GRAY:
                r = g = b = wide(v[0]);
                if (s.grey_transparent >= 0 && v[0] == static_cast<uint32_t>(s.grey_transparent))
                    a = 0;
                break;
            case PNG_COLOR_TYPE_GRAY_ALPHA: r = g = b = wide(v[0]), a = wide(v[1]); break;
            case PNG_COLOR_TYPE_RGB:
                r = wide(v[0]), g = wide(v[1]), b = wide(v[2]);
                if (s.rgb_transparent == v)
                    a = 0;
                break;
            default: r = wide(v[0]), g = wide(v[1]), b = wide(v[2]), a = wide(v[3]); break;
            }
            out.insert(out.end(), {r, g, b, a});
        }
    }
    return out;
}

class png_kinds : public ::testing::TestWithParam<kind_case> {};

// Each kind read as stored, whatever its colour chunks say, in pieces of
// any size: on_size first, then every row in order.
TEST_P(png_kinds, ReadAsStoredWhateverItsColourChunks)
{
    const png_recipe s = kind_recipe(GetParam());
    const std::string png = make_png(s);
    const std::vector<uint16_t> want = expected_rgba(s);
    for (int piece : {0, 1, 7}) {
        SCOPED_TRACE("pieces of at most " + std::to_string(piece) + " bytes (0: all at once)");
        const reading r = read_png(png, piece);
        ASSERT_TRUE(r.ok) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.sizes, 1);
        EXPECT_EQ(r.width, 13u);
        EXPECT_EQ(r.height, 11u);
        EXPECT_TRUE(r.size_first);
        EXPECT_TRUE(r.in_order);
        ASSERT_EQ(r.rgba.size(), want.size());
        int wrong = 0;
        for (std::size_t i = 0; i < want.size(); ++i) {
            if (r.rgba[i] != want[i] && ++wrong <= 4)
                ADD_FAILURE() << "pixel " << i / 4 % 13 << "," << i / 4 / 13 << " channel " << i % 4 << ": "
                              << r.rgba[i] << ", not " << want[i];
        }
    }
    // tRNS is met in the picture: some pixel is not opaque.
    if (GetParam().transparency) {
        bool seen = false;
        for (std::size_t i = 3; i < want.size(); i += 4)
            seen = seen || want[i] != 65535;
        EXPECT_TRUE(seen);
    }
}

using cc = colour_chunks;
const kind_case KINDS[] = {
    {"grey1", PNG_COLOR_TYPE_GRAY, 1, false, false, cc::gama_1},
    {"grey2", PNG_COLOR_TYPE_GRAY, 2, false, false, cc::gama_045_srgb_chrm},
    {"grey4", PNG_COLOR_TYPE_GRAY, 4, false, false, cc::srgb},
    {"grey8", PNG_COLOR_TYPE_GRAY, 8, false, false, cc::gama_22},
    {"grey16", PNG_COLOR_TYPE_GRAY, 16, false, false, cc::gama_045_srgb_chrm},
    {"grey2_trns", PNG_COLOR_TYPE_GRAY, 2, false, true, cc::gama_1},
    {"grey8_trns", PNG_COLOR_TYPE_GRAY, 8, false, true, cc::iccp},
    {"grey16_trns", PNG_COLOR_TYPE_GRAY, 16, false, true, cc::gama_045_chrm},
    {"grey_alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false, cc::gama_045_srgb_chrm},
    {"grey_alpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false, cc::gama_1},
    {"rgb8", PNG_COLOR_TYPE_RGB, 8, false, false, cc::srgb},
    {"rgb16", PNG_COLOR_TYPE_RGB, 16, false, false, cc::gama_22},
    {"rgb8_trns", PNG_COLOR_TYPE_RGB, 8, false, true, cc::gama_045_chrm},
    {"rgb16_trns", PNG_COLOR_TYPE_RGB, 16, false, true, cc::srgb},
    {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, cc::gama_045_srgb_chrm},
    {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false, cc::iccp},
    {"palette1", PNG_COLOR_TYPE_PALETTE, 1, false, false, cc::gama_1},
    {"palette2", PNG_COLOR_TYPE_PALETTE, 2, false, false, cc::gama_045_srgb_chrm},
    {"palette4_trns", PNG_COLOR_TYPE_PALETTE, 4, false, true, cc::gama_22},
    {"palette8", PNG_COLOR_TYPE_PALETTE, 8, false, false, cc::srgb},
    {"palette8_trns", PNG_COLOR_TYPE_PALETTE, 8, false, true, cc::gama_045_chrm},
    {"interlaced_grey2", PNG_COLOR_TYPE_GRAY, 2, true, false, cc::gama_1},
    {"interlaced_grey16_trns", PNG_COLOR_TYPE_GRAY, 16, true, true, cc::gama_045_srgb_chrm},
    {"interlaced_rgb8", PNG_COLOR_TYPE_RGB, 8, true, false, cc::gama_22},
    {"interlaced_rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, true, false, cc::srgb},
    {"interlaced_palette4_trns", PNG_COLOR_TYPE_PALETTE, 4, true, true, cc::gama_045_chrm},
};

// Each kind, two pieces and a bit wide, taken in pieces: the same words as
// taken in rows.
TEST_P(png_kinds, InPiecesAsInRows)
{
    png_recipe s = kind_recipe(GetParam());
    s.width = 2 * static_cast<int>(PNG_BRIDGE_PIECE) + 13;
    s.height = 5;
    const std::string png = make_png(s);
    const reading rows = read_png(png);
    const reading pieces = read_in_pieces(png);
    ASSERT_TRUE(rows.ok) << rows.err;
    ASSERT_TRUE(pieces.ok) << pieces.err;
    EXPECT_TRUE(pieces.in_order);
    EXPECT_TRUE(pieces.size_first);
    EXPECT_EQ(pieces.rgba.size(), 4u * static_cast<std::size_t>(s.width) * 5);
    EXPECT_TRUE(pieces.rgba == rows.rgba);
    EXPECT_TRUE(rows.rgba == expected_rgba(s));
}

// The picture core's words for a PNG's stored samples, as img2vexa puts
// them.
picture_stored_format stored_format(const png_rows_format& f)
{
    picture_stored_format out;
    const picture_colour colours[] = {picture_colour::grey, picture_colour::grey_alpha, picture_colour::rgb,
                                      picture_colour::rgba, picture_colour::palette};
    out.colour = colours[static_cast<int>(f.colour)];
    out.depth = f.depth;
    std::memcpy(out.palette, f.palette, sizeof out.palette);
    out.keyed = f.keyed;
    std::memcpy(out.key, f.key, sizeof out.key);
    return out;
}

// The rows as stored, as on_stored hands them on: each call's rows.
struct stored_reading {
    bool ok = false;
    png_rows_format format;
    int formats = 0;
    struct call {
        uint32_t y, count;
        std::string rows;
    };
    std::vector<call> calls;
};

stored_reading read_stored(const std::string& png)
{
    stored_reading r;
    png_rows_sink rows;
    rows.on_pixels = [](uint32_t, uint32_t, uint32_t, const uint16_t*) { ADD_FAILURE() << "RGBA handed on"; };
    rows.on_format = [&](const png_rows_format& f) { r.format = f, ++r.formats; };
    rows.on_stored = [&](uint32_t y, uint32_t count, const uint8_t* stored) {
        r.calls.push_back({y, count, std::string(reinterpret_cast<const char*>(stored), count * r.format.row_bytes)});
    };
    read_result result;
    r.ok = png_rows_read(from_string(png), "in", rows, &result);
    return r;
}

// Each kind's rows as stored, taken straight to light, give the light of
// their RGBA (the reader's RGBA the reference) pixel by pixel, whether a
// row is converted whole or from a pixel within it; and a run fed them
// makes the image it makes of the RGBA.  Narrow rows come several at a
// call, wide ones whole, one at a time.
TEST_P(png_kinds, StoredRowsGiveTheLightOfTheirRGBA)
{
    for (int width : {13, 3000, 2 * static_cast<int>(PNG_BRIDGE_PIECE) + 13}) {
        SCOPED_TRACE("width " + std::to_string(width));
        png_recipe s = kind_recipe(GetParam());
        s.width = width;
        const std::string png = make_png(s);
        const reading ref = read_png(png);
        const stored_reading st = read_stored(png);
        ASSERT_TRUE(ref.ok) << ref.err;
        ASSERT_TRUE(st.ok);
        ASSERT_EQ(st.formats, 1);
        EXPECT_EQ(st.format.width, static_cast<uint32_t>(width));
        const auto w = static_cast<std::size_t>(width);
        // Alpha laid over white (-alpha:0) and over level 2's grey.
        for (int alpha : {0, 2}) {
            SCOPED_TRACE("alpha level " + std::to_string(alpha));
            const uint32_t backdrop = picture_backdrop(alpha);
            std::vector<uint32_t> want(w * static_cast<std::size_t>(s.height)), got(want.size()), from_5(want.size());
            for (std::size_t i = 0; i < want.size(); ++i)
                want[i] = picture_linear_of_grey(picture_grey(&ref.rgba[4 * i], backdrop));
            const picture_stored_light light(stored_format(st.format), backdrop);
            uint32_t next = 0;
            for (const stored_reading::call& c : st.calls) {
                ASSERT_EQ(c.y, next);
                EXPECT_EQ(c.count > 1, width <= static_cast<int>(PNG_BRIDGE_PIECE / 2));
                for (uint32_t i = 0; i < c.count; ++i, ++next) {
                    const auto* row = reinterpret_cast<const uint8_t*>(c.rows.data()) + i * st.format.row_bytes;
                    light.convert(row, 0, static_cast<uint32_t>(width), &got[next * w]);
                    light.convert(row, 0, 5, &from_5[next * w]);
                    light.convert(row, 5, static_cast<uint32_t>(width) - 5, &from_5[next * w + 5]);
                }
            }
            ASSERT_EQ(next, static_cast<uint32_t>(s.height));
            EXPECT_TRUE(got == want);
            EXPECT_TRUE(from_5 == want);

            for (picture_dither dither : {picture_dither::fs, picture_dither::none}) {
                picture_options opt;
                opt.dither = dither;
                opt.fit = picture_fit::fill;
                opt.alpha = alpha;
                picture_run by_rgba(opt, static_cast<uint32_t>(width), static_cast<uint32_t>(s.height), false);
                picture_run by_stored(opt, static_cast<uint32_t>(width), static_cast<uint32_t>(s.height), false);
                for (uint32_t y = 0; y < static_cast<uint32_t>(s.height); ++y)
                    by_rgba.row(y, &ref.rgba[4 * y * w]);
                by_stored.stored_format(stored_format(st.format));
                for (const stored_reading::call& c : st.calls)
                    by_stored.stored_rows(c.y, c.count, reinterpret_cast<const uint8_t*>(c.rows.data()), st.format.row_bytes);
                vexa_image a{}, b{};
                ASSERT_EQ(by_rgba.finish(&a), picture_status::done);
                ASSERT_EQ(by_stored.finish(&b), picture_status::done);
                EXPECT_EQ(std::memcmp(a.pixels, b.pixels, VEXA_MAX_BYTES), 0);
            }
        }
    }
}

// An interlaced picture's passes, handed on as they come (on_spaced), hold
// each pixel once, and give the light of its RGBA; a run fed them makes the
// image it makes of the RGBA.  A plain picture is handed on as rows.
TEST_P(png_kinds, PassesAsTheyComeGiveTheLightOfTheirRGBA)
{
    for (int width : {13, 2 * static_cast<int>(PNG_BRIDGE_PIECE) + 13}) {
        SCOPED_TRACE("width " + std::to_string(width));
        png_recipe s = kind_recipe(GetParam());
        s.width = width;
        const std::string png = make_png(s);
        const reading ref = read_png(png);
        ASSERT_TRUE(ref.ok) << ref.err;
        const auto w = static_cast<std::size_t>(width);
        std::vector<uint32_t> want(w * static_cast<std::size_t>(s.height)), got(want.size());
        for (std::size_t i = 0; i < want.size(); ++i)
            want[i] = picture_linear_of_grey(picture_grey(&ref.rgba[4 * i]));
        std::vector<int> times(want.size());
        picture_options opt;
        picture_run by_rgba(opt, static_cast<uint32_t>(width), static_cast<uint32_t>(s.height), false);
        picture_run by_stored(opt, static_cast<uint32_t>(width), static_cast<uint32_t>(s.height), false);
        std::optional<picture_stored_light> light;
        std::size_t row_bytes = 0;
        int spaced = 0, stored = 0;
        png_rows_sink rows;
        rows.on_format = [&](const png_rows_format& f) {
            light.emplace(stored_format(f));
            by_stored.stored_format(stored_format(f));
            row_bytes = f.row_bytes;
        };
        rows.on_stored = [&](uint32_t y, uint32_t count, const uint8_t* r) {
            ++stored;
            by_stored.stored_rows(y, count, r, row_bytes);
        };
        rows.on_spaced = [&](uint32_t y, uint32_t x0, uint32_t dx, uint32_t n, const uint8_t* r) {
            ++spaced;
            std::vector<uint32_t> values(n);
            light->convert(r, 0, n, values.data());
            for (uint32_t k = 0; k < n; ++k) {
                const std::size_t at = y * w + x0 + k * dx;
                ASSERT_LT(at, got.size());
                got[at] = values[k];
                ++times[at];
            }
            by_stored.stored_spaced(y, x0, dx, n, r);
        };
        read_result result;
        ASSERT_TRUE(png_rows_read(from_string(png), "in", rows, &result));
        for (uint32_t y = 0; y < static_cast<uint32_t>(s.height); ++y)
            by_rgba.row(y, &ref.rgba[4 * y * w]);
        vexa_image a{}, b{};
        ASSERT_EQ(by_rgba.finish(&a), picture_status::done);
        ASSERT_EQ(by_stored.finish(&b), picture_status::done);
        EXPECT_EQ(std::memcmp(a.pixels, b.pixels, VEXA_MAX_BYTES), 0);
        if (!s.interlaced) {
            EXPECT_EQ(spaced, 0);
            EXPECT_GT(stored, 0);
            continue;
        }
        EXPECT_EQ(stored, 0);
        EXPECT_TRUE(std::all_of(times.begin(), times.end(), [](int t) { return t == 1; }));
        EXPECT_TRUE(got == want);
    }
}

INSTANTIATE_TEST_SUITE_P(kinds, png_kinds, ::testing::ValuesIn(KINDS),
                         [](const ::testing::TestParamInfo<kind_case>& info) { return std::string(info.param.name); });

// Interlaced pictures of every small size, where some of the seven passes
// are empty (a pass of no pixels has no filter bytes either).
TEST(png_rows, InterlacedPicturesOfEverySmallSize)
{
    for (int w = 1; w <= 9; ++w) {
        for (int h = 1; h <= 9; ++h) {
            png_recipe s = kind_recipe({"grey8", PNG_COLOR_TYPE_GRAY, 8, true, false, cc::gama_1});
            s.width = w, s.height = h;
            const reading r = read_png(make_png(s));
            ASSERT_TRUE(r.ok) << w << " x " << h << ": " << r.err;
            EXPECT_EQ(r.rgba, expected_rgba(s)) << w << " x " << h;
        }
    }
}

// A tRNS colour past what the depth's samples hold is taken at the depth
// (grey 5 of 2 bits as 1, red 0x107 of 8 bits as 7), as png2vexa has always
// taken it.
TEST(png_rows, TransparentColourPastTheDepthIsTakenAtTheDepth)
{
    png_recipe grey;
    grey.bit_depth = 2;
    grey.samples = [](int x, int) { return std::vector<uint32_t>{static_cast<uint32_t>(x % 4)}; };
    grey.chunks = {png_chunk("tRNS", std::string("\x00\x05", 2))};
    png_recipe rgb;
    rgb.color_type = PNG_COLOR_TYPE_RGB;
    rgb.samples = [](int x, int) { return std::vector<uint32_t>{static_cast<uint32_t>(x % 4) + 6, 1, 2}; };
    rgb.chunks = {png_chunk("tRNS", std::string("\x01\x07\x00\x01\x00\x02", 6))};
    for (const png_recipe& s : {grey, rgb}) {
        const reading r = read_png(make_png(s));
        ASSERT_TRUE(r.ok) << r.err;
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(r.rgba[4 * static_cast<std::size_t>(x) + 3], x % 4 == 1 ? 0 : 65535) << "colour type " << s.color_type << ", pixel " << x;
    }
}

// on_size decides: false stops the reading with nothing said and no row;
// and a size past libpng's own default limit of 1,000,000 is offered to it.
TEST(png_rows, OnSizeDecidesWhatIsRead)
{
    const std::string png = make_png(kind_recipe(KINDS[0]));
    const reading stopped = read_png(from_string(png), false);
    EXPECT_FALSE(stopped.ok);
    EXPECT_EQ(stopped.err, "");
    EXPECT_EQ(stopped.sizes, 1);
    EXPECT_TRUE(stopped.rgba.empty());

    png_recipe wide;
    wide.width = 1000001;
    wide.height = 2;
    wide.bit_depth = 1;
    wide.samples = [](int x, int y) { return std::vector<uint32_t>{(x == 999999 && y == 1) ? 1u : 0u}; };
    const reading r = read_png(make_png(wide));
    ASSERT_TRUE(r.ok) << r.err;
    ASSERT_EQ(r.rgba.size(), 4u * 2 * 1000001);
    EXPECT_EQ(r.rgba[4 * (1000001 + 999999)], 65535);
    EXPECT_EQ(r.rgba[4 * (1000001 + 999998)], 0);
}

// --- spoilt files --------------------------------------------------------

// A 48 x 48 grey picture of the four levels: a vexa image's size, so that
// the decoder reads it as far as the reader does.
png_recipe levels_recipe()
{
    png_recipe s;
    s.samples = [](int x, int y) { return std::vector<uint32_t>{static_cast<uint32_t>(85 * ((x + y) % 4))}; };
    return s;
}

std::size_t find_chunk(const std::string& png, const char* type)
{
    const std::size_t at = png.find(type);
    EXPECT_NE(at, std::string::npos) << type;
    return at - 4;  // its length's first byte
}

std::string flipped(std::string png, std::size_t at)
{
    png[at] = static_cast<char>(png[at] ^ 0x10);
    return png;
}

std::string without_last(const std::string& png, std::size_t n) { return png.substr(0, png.size() - n); }

// --- the two readings of a plain picture's rows ---------------------------

// The rows taken several at a time (on_rows) where the reader gathers them:
// whole rows in order, none past PNG_BRIDGE_PIECE pixels at once; on_row
// for the others.
reading read_in_gathered_rows(const std::string& png, int piece, png_bridge_row_path path)
{
    reading r;
    uint32_t next = 0;
    png_bridge_rows rows;
    rows.path = path;
    rows.on_size = [&](uint32_t w, uint32_t h) {
        r.width = w, r.height = h;
        return true;
    };
    rows.on_row = [&](uint32_t y, const uint16_t* rgba) {
        r.in_order = r.in_order && y == next++;
        r.rgba.insert(r.rgba.end(), rgba, rgba + 4 * static_cast<std::size_t>(r.width));
    };
    rows.on_rows = [&](uint32_t y, uint32_t count, const uint16_t* rgba) {
        r.in_order = r.in_order && y == next && count >= 1 && count * r.width <= PNG_BRIDGE_PIECE;
        next = y + count;
        r.rgba.insert(r.rgba.end(), rgba, rgba + 4 * static_cast<std::size_t>(r.width) * count);
    };
    stream_capture err(PLAT_STDERR);
    read_result why;
    r.ok = png_bridge_read_rows(from_string(png, piece), "in", rows, &why);
    EXPECT_EQ(err.text(), "");  // the reader prints nothing: its result says why
    r.err = said(why);
    return r;
}

// The recipe's rows filtered by turns with each of PNG's five filters (row
// y with filter (y + first) % 5), as its image data holds them before
// compression.
std::string filtered_rows(const png_recipe& s, int first)
{
    const std::string raw = png_raw_rows(s);
    const std::size_t stride = raw.size() / static_cast<std::size_t>(s.height), n = stride - 1;
    const std::size_t bpp = std::max<std::size_t>(1, static_cast<std::size_t>(channels(s.color_type) * s.bit_depth / 8));
    std::string out = raw;
    for (std::size_t y = 0; y < static_cast<std::size_t>(s.height); ++y) {
        const auto* row = reinterpret_cast<const uint8_t*>(raw.data() + y * stride + 1);
        const uint8_t* up = y == 0 ? nullptr : row - stride;
        const int filter = static_cast<int>((y + static_cast<std::size_t>(first)) % 5);
        out[y * stride] = static_cast<char>(filter);
        for (std::size_t i = 0; i < n; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0, b = up != nullptr ? up[i] : 0,
                      c = i >= bpp && up != nullptr ? up[i - bpp] : 0;
            int pred = 0;
            switch (filter) {
            case 1: pred = a; break;
            case 2: pred = b; break;
            case 3: pred = (a + b) / 2; break;
            case 4: {
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            default: break;
            }
            out[y * stride + 1 + i] = static_cast<char>(row[i] - pred);
        }
    }
    return out;
}

// libpng's row reading and the reader's own, on one file: the same verdict,
// the same words and the same rows handed on (those before a fault too),
// the bytes given whole or a few at a time; the reader's choice among them
// is one of the two.
void expect_the_same_readings(const std::string& png, const std::string& what)
{
    for (int piece : {0, 7}) {
        const reading libpng = read_png(png, piece, png_bridge_row_path::libpng);
        const reading own = read_png(png, piece, png_bridge_row_path::own);
        const reading chosen = read_png(png, piece);
        EXPECT_EQ(own.ok, libpng.ok) << what;
        EXPECT_EQ(own.err, libpng.err) << what;
        EXPECT_EQ(own.rgba.size(), libpng.rgba.size()) << what;
        EXPECT_TRUE(own.rgba == libpng.rgba) << what;
        EXPECT_TRUE(chosen.err == libpng.err && chosen.rgba == libpng.rgba) << what;
        for (const png_bridge_row_path path : {png_bridge_row_path::libpng, png_bridge_row_path::own}) {
            const reading gathered = read_in_gathered_rows(png, piece, path);
            EXPECT_TRUE(gathered.in_order) << what;
            EXPECT_TRUE(gathered.err == libpng.err && gathered.rgba == libpng.rgba) << what << ", rows gathered";
        }
    }
}

// Every colour type and depth, each of the five filters on every row
// position, at widths from one pixel to past where the reader takes the
// rows itself (256 bytes a stored row), whole and spoilt: cut inside its
// image data, a filter past the five, its stream short, without its end or
// going on past its rows.
TEST(png_rows, OwnRowsAreLibpngsRows)
{
    const struct {
        int color_type;
        std::vector<int> depths;
    } types[] = {
        {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}},  {PNG_COLOR_TYPE_RGB, {8, 16}},
        {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}},  {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},
        {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}},
    };
    for (const auto& t : types) {
        for (int depth : t.depths) {
            const kind_case kind{"", t.color_type, depth, false, true, colour_chunks::srgb};
            const int bits = channels(t.color_type) * depth;
            // Stored rows (with the filter byte) of 255, 256 and 257 bytes, where
            // the depth allows.
            std::vector<int> widths = {1, 2, 3, 5, 8, 17};
            for (int bytes : {255, 256, 257}) {
                const int w = (bytes - 1) * 8 / bits;
                if (1 + (w * bits + 7) / 8 == bytes)
                    widths.push_back(w);
            }
            for (int width : widths) {
                png_recipe s = kind_recipe(kind);
                s.width = width;
                s.height = 7;
                const std::string good = make_png(s);
                const std::string what = "colour type " + std::to_string(t.color_type) + ", " + std::to_string(depth) +
                                         " bits, " + std::to_string(width) + " wide";
                for (int first = 0; first < 5; ++first) {
                    const std::string rows = filtered_rows(s, first);
                    const std::string png = with_image_data(good, zlib_stream(rows));
                    const reading r = read_png(png, 0, png_bridge_row_path::own);
                    ASSERT_TRUE(r.ok) << what << ": " << r.err;
                    EXPECT_TRUE(r.rgba == expected_rgba(s)) << what << ", filters from " << first;
                    expect_the_same_readings(png, what + ", filters from " + std::to_string(first));
                }
                const std::string rows = filtered_rows(s, 0);
                std::string bad_filter = rows;
                bad_filter[3 * (rows.size() / 7)] = 5;
                const std::string png = with_image_data(good, zlib_stream(rows));
                const std::size_t idat = find_chunk(png, "IDAT");
                const struct {
                    const char* name;
                    std::string png;
                } spoilt[] = {
                    {"cut early in its image data", png.substr(0, idat + 12)},
                    {"cut in its image data", png.substr(0, idat + 8 + (png.size() - idat - 20) / 2)},
                    {"cut before IEND", without_last(png, 12)},
                    {"a filter past the five", with_image_data(good, zlib_stream(bad_filter))},
                    {"its stream a byte short", with_image_data(good, zlib_stream(rows.substr(0, rows.size() - 1)))},
                    {"its stream without its end", with_image_data(good, without_last(zlib_stream(rows), 4))},
                    {"its stream past its rows", with_image_data(good, zlib_stream(rows + '\0'))},
                };
                for (const auto& c : spoilt)
                    expect_the_same_readings(c.png, what + ", " + c.name);
            }
        }
    }
}

// A picture of many stored blocks' rows (libpng reads its image data a
// piece at a time, ahead of the row it makes), cut or spoilt at many
// places: the reader's own rows stop at the row where libpng's stop.
TEST(png_rows, OwnRowsStopWhereLibpngsStop)
{
    png_recipe s;
    s.width = 61;
    s.height = 2500;  // 62 bytes a stored row: 155,000 bytes, three blocks
    s.samples = [](int x, int y) { return std::vector<uint32_t>{sample_at(x, y, 0, 8)}; };
    const std::string good = make_png(s);
    const std::string rows = filtered_rows(s, 0);
    const std::string stream = zlib_stream(rows);
    const std::string png = with_image_data(good, stream);
    const std::size_t idat = find_chunk(png, "IDAT");
    for (std::size_t k = 1; k < 40; ++k) {
        const std::size_t cut = idat + 8 + (stream.size() * k) / 40;
        expect_the_same_readings(png.substr(0, cut), "cut at " + std::to_string(cut));
        std::string bad = rows;
        bad[(rows.size() * k / 40) / 62 * 62] = 9;
        expect_the_same_readings(with_image_data(good, zlib_stream(bad)), "bad filter at " + std::to_string(k));
        expect_the_same_readings(with_image_data(good, zlib_stream(rows.substr(0, rows.size() * k / 40))),
                                 "short at " + std::to_string(k));
    }
}

struct spoilt {
    const char* name;
    std::string png;
    std::string message;  // after "in"; empty: a damaged PNG, libpng's reason
};

void PrintTo(const spoilt& c, std::ostream* os) { *os << c.name; }

std::vector<spoilt> spoilt_files()
{
    const png_recipe s = levels_recipe();
    const std::string good = make_png(s);
    const std::string rows = png_raw_rows(s);
    const std::size_t idat = find_chunk(good, "IDAT");
    const std::string with_bad_stream_header = with_image_data(good, std::string("\x78\x00", 2) + zlib_stream(rows).substr(2));
    std::string bad_adler = zlib_stream(rows);
    bad_adler.back() = static_cast<char>(bad_adler.back() ^ 1);
    const std::string beyond = with_image_data(good, zlib_stream(rows + '\0'));
    const std::string bomb = with_image_data(good, zlib_stream(rows, 16 << 20));
    png_recipe palette;
    palette.color_type = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {0xFFFFFF, 0xAAAAAA, 0x555555, 0x000000};
    palette.samples = [](int x, int y) {
        return std::vector<uint32_t>{x == 5 && y == 6 ? 7u : static_cast<uint32_t>((x + y) % 4)};
    };
    png_recipe nameless = s;
    nameless.chunks = {png_chunk("ab1d", "x")};
    const std::string damaged_ = " is a damaged PNG: ";
    return {
        {"no_signature", "GIF89a and so on", " is not a PNG\r\n"},
        {"cut_in_the_signature", good.substr(0, 7), " is not a PNG\r\n"},
        {"cut_in_a_chunk_header", good.substr(0, 12), " is a truncated PNG\r\n"},
        {"cut_in_the_image_data", good.substr(0, idat + 30), " is a truncated PNG\r\n"},
        {"cut_before_iend", without_last(good, 12), " is a truncated PNG\r\n"},
        {"cut_in_the_iend_checksum", without_last(good, 1), " is a truncated PNG\r\n"},
        {"bad_ihdr_checksum", flipped(good, 29), " has a bad checksum in its IHDR chunk\r\n"},
        {"image_data_changed_not_its_checksum", flipped(good, idat + 10), " has a bad checksum in its IDAT chunk\r\n"},
        {"bad_iend_checksum", flipped(good, good.size() - 1), " has a bad checksum in its IEND chunk\r\n"},
        {"chunk_without_a_name", make_png(nameless), damaged_ + "a chunk without a name\r\n"},
        {"stream_header_damaged", with_bad_stream_header, damaged_ + "IDAT: incorrect header check\r\n"},
        {"stream_damaged_then_cut", without_last(with_bad_stream_header, 3), " is a truncated PNG\r\n"},
        {"stream_damaged_then_bad_iend_checksum", flipped(with_bad_stream_header, with_bad_stream_header.size() - 2),
         " has a bad checksum in its IEND chunk\r\n"},
        {"stream_checksum_wrong", with_image_data(good, bad_adler), damaged_ + "IDAT: incorrect data check\r\n"},
        {"stream_short_of_the_rows", with_image_data(good, zlib_stream(rows.substr(0, rows.size() - 1))), ""},
        {"stream_without_its_end", with_image_data(good, without_last(zlib_stream(rows), 4)), ""},
        {"palette_index_past_its_entries", make_png(palette),
         damaged_ + "pixel 5,6 is palette entry 7; its palette has 4 entries\r\n"},
        {"one_byte_beyond_the_rows", beyond, damaged_ + "image data beyond its 48 rows\r\n"},
        {"sixteen_mb_beyond_the_rows", bomb, damaged_ + "image data beyond its 48 rows\r\n"},
        {"beyond_the_rows_then_cut", without_last(bomb, 5), " is a truncated PNG\r\n"},
        {"beyond_the_rows_then_bad_iend_checksum", flipped(bomb, bomb.size() - 3),
         " has a bad checksum in its IEND chunk\r\n"},
    };
}

class spoilt_png : public ::testing::TestWithParam<spoilt> {};

// Refused with the decoder's own line, whether the bytes come whole or a
// few at a time, after the same rows; what follows damage is still walked,
// so that a cut or a bad checksum further on is what is told.
TEST_P(spoilt_png, IsRefusedWithTheDecodersMessage)
{
    const spoilt& c = GetParam();
    std::string decoded;
    {
        stream_capture err(PLAT_STDERR);
        vexa_image img{};
        read_result r;
        EXPECT_FALSE(png_bridge_decode(reinterpret_cast<const uint8_t*>(c.png.data()), c.png.size(), "in",
                                       png_bridge_options{}, &img, &r));
        EXPECT_EQ(err.text(), "");  // the row reader's refusal, in the result
        decoded = read_result_line(r) + "\r\n";
    }
    if (c.message.empty()) {
        const std::string head = "in is a damaged PNG: ";
        EXPECT_EQ(decoded.rfind(head, 0), 0u) << decoded;
        EXPECT_GT(decoded.size(), head.size() + 2) << "no reason given";
    } else {
        EXPECT_EQ(decoded, "in" + c.message);
    }
    // The row reader itself prints nothing: its result holds the line, for
    // a caller with no stream as well.
    {
        stream_capture err(PLAT_STDERR);
        const char* name = "in";
        read_result result;
        EXPECT_FALSE(png_rows_read(from_string(c.png), name, png_rows_sink{}, &result));
        char line[300];
        const int32_t n = read_result_text(result, line, sizeof line);
        EXPECT_EQ(err.text(), "");
        EXPECT_EQ(result.name, name);
        EXPECT_NE(result.status, read_status::stopped);
        ASSERT_GT(n, 0);
        EXPECT_EQ(std::string(line, static_cast<std::size_t>(n)) + "\r\n", decoded);
    }
    // The rows handed on before the refusal do not hang on the pieces.
    const reading whole = read_png(c.png);
    for (int piece : {0, 5}) {
        const reading r = read_png(c.png, piece);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.err, decoded) << "pieces of " << piece;
        EXPECT_EQ(r.rgba, whole.rgba) << "pieces of " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(files, spoilt_png, ::testing::ValuesIn(spoilt_files()),
                         [](const ::testing::TestParamInfo<spoilt>& info) { return std::string(info.param.name); });

// The decoder's own refusals come back as results, nothing printed: bytes
// past any vexa image's PNG, the size that is no vexa image's (with the scales that would fit), the first
// pixel whose grey is no level's, the first block of more than one level;
// the picture is left as it was.  A good picture's result is ok.
TEST(PngBridgeDecode, RefusesWithAResultAndPrintsNothing)
{
    png_recipe grey_at = levels_recipe();
    grey_at.samples = [](int x, int y) { return std::vector<uint32_t>{x == 17 && y == 30 ? 128u : 255u}; };
    png_recipe wide = levels_recipe();
    wide.bit_depth = 16;
    wide.samples = [](int x, int) { return std::vector<uint32_t>{x == 3 ? 1u : 65535u}; };
    png_recipe blocks = levels_recipe();
    blocks.width = blocks.height = 96;
    blocks.samples = [](int x, int y) { return std::vector<uint32_t>{x == 9 && y == 5 ? 0u : 255u}; };
    png_recipe odd = levels_recipe();
    odd.width = 50;
    png_recipe big = levels_recipe();
    big.width = big.height = 192;
    // A good picture, then zeros after its end: read one byte short of the
    // bound, refused by its length alone at the bound.
    std::string under = make_png(levels_recipe());
    under.resize(PNG_BRIDGE_MAX_BYTES - 1);
    std::string at_bound = under + '\0';
    const struct {
        const char* name;
        std::string png;
        int scale;
        read_status status;
        std::string line;
    } cases[] = {
        {"good", make_png(levels_recipe()), 1, read_status::ok, ""},
        {"not_a_level", make_png(grey_at), 1, read_status::not_a_level,
         "in: pixel 17,30 is grey 128, not a level (0, 85, 170 or 255); -quantise takes the nearest"},
        {"not_a_level_16_bit", make_png(wide), 1, read_status::not_a_level,
         "in: pixel 3,0 is grey 1, not a level (0, 21845, 43690 or 65535); -quantise takes the nearest"},
        {"not_one_level", make_png(blocks), 2, read_status::not_one_level,
         "in: the 2 x 2 block at pixel 8,4 is not one level; -quantise takes its mean"},
        {"no_size", make_png(odd), 1, read_status::wrong_size,
         "in is 50 x 48 pixels; a vexa image is 48 x 48, 32 x 32 or 64 x 24"},
        {"size_at_other_scales", make_png(big), 3, read_status::wrong_size,
         "in is 192 x 192 pixels; a vexa image at -scale:3 is 144 x 144, 96 x 96 or 192 x 72; -scale:4 or -scale:6 "
         "would fit"},
        {"under_the_bound", under, 1, read_status::ok, ""},
        {"too_many_bytes", at_bound, 1, read_status::too_many_bytes, "in is too large for the PNG of a vexa image"},
    };
    for (const auto& c : cases) {
        vexa_image img{};
        img.size = 7;
        read_result r = read_failed(read_status::damaged, "stale");
        png_bridge_options opt;
        opt.scale = c.scale;
        stream_capture out(PLAT_STDOUT);
        stream_capture err(PLAT_STDERR);
        const bool ok = png_bridge_decode(reinterpret_cast<const uint8_t*>(c.png.data()), c.png.size(), "in", opt, &img, &r);
        EXPECT_EQ(out.text() + err.text(), "") << c.name;
        EXPECT_EQ(ok, c.status == read_status::ok) << c.name;
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(read_result_line(r), c.line) << c.name;
        EXPECT_EQ(img.size, ok ? 576 : 7) << c.name;
    }
}

// png_bridge_read_rows tells a reading its on_size stopped from one the row
// reader refused, and prints neither.
TEST(PngBridgeReadRows, StoppedAndRefusedAreTwoResults)
{
    const std::string good = make_png(levels_recipe());
    const std::string cut = good.substr(0, good.size() - 20);
    for (const bool go_on : {true, false}) {
        for (const std::string* png : {&good, &cut}) {
            png_bridge_rows rows;
            rows.on_size = [go_on](uint32_t, uint32_t) { return go_on; };
            rows.on_row = [](uint32_t, const uint16_t*) {};
            read_result r;
            stream_capture err(PLAT_STDERR);
            const bool ok = png_bridge_read_rows(from_string(*png), "in", rows, &r);
            const read_status expected = !go_on ? read_status::stopped
                                         : png == &good ? read_status::ok
                                                        : read_status::truncated;
            EXPECT_EQ(ok, expected == read_status::ok);
            EXPECT_EQ(r.status, expected) << go_on << " " << png->size();
            EXPECT_EQ(err.text(), "");
            EXPECT_EQ(read_result_line(r), expected == read_status::truncated ? "in is a truncated PNG" : "");
        }
    }
}

// The most held at once reading a picture as stored: the passes of an
// interlaced one, handed on as they come, cost nothing beside what the plain
// one's rows cost; kept, they cost their 3 MiB.
TEST(png_rows, PassesHandedOnAsTheyComeAreNotHeld)
{
    png_recipe s;
    s.width = s.height = 1024;
    s.color_type = PNG_COLOR_TYPE_RGB;
    s.samples = [](int x, int y) {
        return std::vector<uint32_t>{static_cast<uint32_t>(x) & 255, static_cast<uint32_t>(y) & 255, 7};
    };
    const std::string plain = make_png(s);
    s.interlaced = true;
    const std::string interlaced = make_png(s);
    const auto peak_of = [](const std::string& png, bool spaced) {
        png_rows_sink rows;
        rows.on_format = [](const png_rows_format&) {};
        rows.on_stored = [](uint32_t, uint32_t, const uint8_t*) {};
        if (spaced)
            rows.on_spaced = [](uint32_t, uint32_t, uint32_t, uint32_t, const uint8_t*) {};
        read_result r;
        const heap_watch watch;
        EXPECT_TRUE(png_rows_read(from_string(png), "in", rows, &r));
        return watch.peak();
    };
    const std::size_t by_rows = peak_of(plain, true), as_they_come = peak_of(interlaced, true);
    EXPECT_LE(as_they_come, by_rows + (16 << 10)) << by_rows;
    EXPECT_GT(peak_of(interlaced, false), by_rows + (3 << 20));
}

// A small picture's reading holds what the picture needs: zlib's state and
// the window its stream asks for (32 KiB here), libpng's structs, and a
// few bytes of rows, RGBA and input, however its rows are taken and by
// whichever reader, the source giving all it is asked for or a byte or two
// at a time.  (Held at once, counted from operator new, as zlib and
// libpng take theirs too.)
TEST(png_rows, ASmallPictureHoldsWhatItNeeds)
{
    png_recipe s;
    s.width = s.height = 2;
    s.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
    s.bit_depth = 16;
    s.samples = [](int x, int y) {
        return std::vector<uint32_t>{257u * static_cast<uint32_t>(x), 999, 257u * static_cast<uint32_t>(y), 65535};
    };
    const std::string png = make_png(s);
    enum class taken { whole, in_pieces, gathered };
    for (const taken how : {taken::whole, taken::in_pieces, taken::gathered}) {
        for (const png_bridge_row_path path : {png_bridge_row_path::libpng, png_bridge_row_path::own}) {
            for (const int piece : {0, 2}) {
                SCOPED_TRACE("taken " + std::to_string(static_cast<int>(how)) + ", path " +
                             std::to_string(static_cast<int>(path)) + ", piece " + std::to_string(piece));
                uint32_t pixels = 0;
                png_bridge_rows rows;
                rows.path = path;
                if (how == taken::gathered)
                    rows.on_rows = [&](uint32_t, uint32_t count, const uint16_t*) { pixels += 2 * count; };
                if (how == taken::in_pieces)
                    rows.on_pixels = [&](uint32_t, uint32_t, uint32_t n, const uint16_t*) { pixels += n; };
                else
                    rows.on_row = [&](uint32_t, const uint16_t*) { pixels += 2; };
                const png_bridge_read_fn source = from_string(png, piece);
                std::size_t peak = 0;
                {
                    const heap_watch watch;
                    EXPECT_TRUE(png_bridge_read_rows(source, "in", rows, nullptr));
                    peak = watch.peak();
                }
                EXPECT_EQ(pixels, 4u);
                // zlib's inflate state (7 KiB; libpng's own too, where it
                // reads the rows) and window, and libpng's structs (about
                // 6 KiB of them).
                EXPECT_LT(peak, std::size_t{56} << 10);
            }
        }
    }
}

// The result of a reading that was stopped, that could not read, or that
// went well: stopped and ok have no text, and nothing is printed for
// either; a line longer than the room is cut, its whole length returned.
TEST(png_rows, ItsResultSaysWhyAndNothingIsPrinted)
{
    const std::string good = make_png(levels_recipe());
    stream_capture err(PLAT_STDERR);
    char line[64];
    read_result r;

    png_rows_sink stop;
    stop.on_size = [](uint32_t, uint32_t) { return false; };
    EXPECT_FALSE(png_rows_read(from_string(good), "in", stop, &r));
    EXPECT_EQ(r.status, read_status::stopped);
    EXPECT_EQ(read_result_text(r, line, sizeof line), 0);
    EXPECT_STREQ(line, "");

    const png_rows_read_fn failing = [](uint8_t*, int32_t) { return -1; };
    EXPECT_FALSE(png_rows_read(failing, "in", png_rows_sink{}, &r));
    EXPECT_EQ(r.status, read_status::cannot_read);
    EXPECT_EQ(read_result_text(r, line, sizeof line), 14);
    EXPECT_STREQ(line, "cannot read in");

    EXPECT_TRUE(png_rows_read(from_string(good), "in", png_rows_sink{}, &r));
    EXPECT_EQ(r.status, read_status::ok);
    EXPECT_TRUE(png_rows_whole(reinterpret_cast<const uint8_t*>(good.data()), good.size(), "in", &r));
    EXPECT_EQ(r.status, read_status::ok);

    const std::string cut = without_last(good, 1);
    EXPECT_FALSE(png_rows_whole(reinterpret_cast<const uint8_t*>(cut.data()), cut.size(), "a_long_name.png", &r));
    EXPECT_EQ(r.status, read_status::truncated);
    char small[8];
    EXPECT_EQ(read_result_text(r, small, sizeof small), 34);
    EXPECT_STREQ(small, "a_long_");
    EXPECT_EQ(err.text(), "");
}

// What a valid stream may hold beyond its rows is taken: an empty stored
// block (a full flush) before the end, and bytes after the stream's end.
TEST(png_rows, TakesWhatAValidStreamHoldsBeyondItsRows)
{
    const png_recipe s = levels_recipe();
    const std::string good = make_png(s);
    const std::string rows = png_raw_rows(s);
    for (const std::string& data : {zlib_stream(rows, 0, true), zlib_stream(rows) + "after"}) {
        const reading r = read_png(with_image_data(good, data));
        EXPECT_TRUE(r.ok) << r.err;
        EXPECT_EQ(r.rgba, read_png(good).rgba);
    }
}

// The image data's stream split between two IDAT chunks at each of its
// last bytes: its end is checked wherever the split falls, though libpng
// may have stopped short of it.  With another chunk between the two, a
// whole stream is short of its end.
TEST(png_rows, TheStreamsEndIsCheckedWhereverItsChunksSplitIt)
{
    const png_recipe s = levels_recipe();
    const std::string good = make_png(s);
    const std::string rows = png_raw_rows(s);
    const std::string stream = zlib_stream(rows);
    std::string bad_adler = stream;
    bad_adler.back() = static_cast<char>(bad_adler.back() ^ 1);
    const std::string damaged = "in is a damaged PNG: ";
    const std::string not_enough = damaged + "Not enough image data\r\n";
    const struct {
        const char* name;
        std::string data;
        std::string err;  // empty: read
    } cases[] = {
        {"whole", stream, ""},
        {"its checksum wrong", bad_adler, damaged + "IDAT: incorrect data check\r\n"},
        {"a byte beyond the rows", zlib_stream(rows + '\0'), damaged + "image data beyond its 48 rows\r\n"},
        {"cut inside its checksum", without_last(stream, 2), not_enough},
        {"without its checksum", without_last(stream, 4), not_enough},
    };
    const std::string text = png_chunk("tEXt", std::string("k\0v", 3));
    const reading whole = read_png(good);
    for (const auto& c : cases) {
        for (std::size_t cut = c.data.size() - 12; cut <= c.data.size(); ++cut) {
            for (bool between : {false, true}) {
                if (between && !c.err.empty())
                    continue;
                const std::string split = png_chunk("IDAT", c.data.substr(0, cut)) + (between ? text : "") +
                                          png_chunk("IDAT", c.data.substr(cut));
                std::string png = with_image_data(good, "");
                const std::size_t idat = find_chunk(png, "IDAT");
                png.replace(idat, 12, split);
                const std::string want = between && cut < c.data.size() ? not_enough : c.err;
                const reading r = read_png(png);
                EXPECT_EQ(r.err, want) << c.name << ", split " << cut << " of " << c.data.size()
                                       << (between ? ", tEXt between" : "");
                EXPECT_EQ(r.ok, want.empty());
                if (r.ok) {
                    EXPECT_EQ(r.rgba, whole.rgba);
                }
            }
        }
    }
}

// Rows that fill the stored blocks libpng is handed (65535 bytes), and its
// IDAT chunks (256 blocks), exactly, or a byte short or past: every row
// read as stored.
TEST(png_rows, RowsThatFillTheBlocksAndChunksExactlyOrNot)
{
    const struct {
        uint32_t width, height;  // grey 8-bit: a row is width + 1 bytes
    } cases[] = {{65533, 1}, {65534, 1}, {65535, 1}, {65534, 256}, {65534, 257}, {65535, 256}};
    for (const auto& c : cases) {
        const auto grey = [](uint32_t x, uint32_t y) { return static_cast<uint8_t>(x * 7 + y * 13); };
        std::string raw;
        raw.reserve((c.width + 1) * std::size_t{c.height});
        for (uint32_t y = 0; y < c.height; ++y) {
            raw += '\0';
            for (uint32_t x = 0; x < c.width; ++x)
                raw += static_cast<char>(grey(x, y));
        }
        uLongf size = compressBound(static_cast<uLong>(raw.size()));
        std::string deflated(size, '\0');
        ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(&deflated[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
                            static_cast<uLong>(raw.size()), 1),
                  Z_OK);
        deflated.resize(size);
        std::string ihdr;
        for (uint32_t v : {c.width, c.height})
            for (int k = 24; k >= 0; k -= 8)
                ihdr += static_cast<char>(v >> k);
        ihdr += std::string("\x08\x00\x00\x00\x00", 5);
        const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr) +
                                png_chunk("IDAT", deflated) + png_chunk("IEND", "");
        uint32_t next = 0, wrong = 0;
        png_bridge_rows rows;
        rows.on_row = [&](uint32_t y, const uint16_t* rgba) {
            wrong += y != next++;
            for (uint32_t x = 0; x < c.width; ++x)
                wrong += rgba[4 * x] != grey(x, y) * 257 || rgba[4 * x + 3] != 65535;
        };
        stream_capture err(PLAT_STDERR);
        EXPECT_TRUE(png_bridge_read_rows(from_string(png), "in", rows, nullptr)) << c.width << " x " << c.height;
        EXPECT_EQ(err.text(), "");
        EXPECT_EQ(next, c.height);
        EXPECT_EQ(wrong, 0u) << c.width << " x " << c.height;
    }
}

// A source that fails is "cannot read", and nothing else is said.
TEST(png_rows, ReadErrorIsCannotRead)
{
    const std::string good = make_png(levels_recipe());
    for (std::size_t fail_at : {std::size_t{0}, std::size_t{8}, good.size() / 2}) {
        std::size_t at = 0;
        const reading r = read_png([&](uint8_t* buf, int32_t n) -> int32_t {
            if (at >= fail_at)
                return -1;
            const std::size_t k = std::min({static_cast<std::size_t>(n), fail_at - at, good.size() - at});
            std::memcpy(buf, good.data() + at, k);
            at += k;
            return static_cast<int32_t>(k);
        });
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.err, "cannot read in\r\n") << "failing at byte " << fail_at;
    }
}

// --- how much is inflated -----------------------------------------------

// Image data that inflates to 16 MB more than the rows is refused having
// inflated one byte past them.  The count sees the reader's inflate and
// libpng's, which copies the stored blocks it is handed: the rows twice
// over for a good file, and one byte more for this one.
TEST(png_rows, InflatesLittleMoreThanTheRowsTake)
{
#ifndef VEXA_COUNTS_INFLATE
    GTEST_SKIP() << "inflate is counted only where the test can stand in for zlib's (not on Windows)";
#else
    const png_recipe s = levels_recipe();
    const std::string good = make_png(s);
    const uint64_t rows = png_raw_rows(s).size();  // 48 x 49
    const std::string bomb = with_image_data(good, zlib_stream(png_raw_rows(s), 16 << 20));

    // libpng's row reading inflates the stored blocks again; the reader's
    // own takes the rows as it has inflated them.
    for (const auto& [path, times] : {std::pair{png_bridge_row_path::libpng, 2}, std::pair{png_bridge_row_path::own, 1}}) {
        SCOPED_TRACE(times == 2 ? "libpng's rows" : "the reader's own rows");
        uint64_t before = inflated_bytes_so_far;
        ASSERT_TRUE(read_png(good, 0, path).ok);
        EXPECT_EQ(inflated_bytes_so_far - before, times * rows);

        before = inflated_bytes_so_far;
        const reading r = read_png(bomb, 0, path);
        const uint64_t inflated = inflated_bytes_so_far - before;
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.err, "in is a damaged PNG: image data beyond its 48 rows\r\n");
        EXPECT_LE(inflated, times * rows + 1) << "of " << (16 << 20) + rows;
    }
#endif
}

// --- what a header alone costs ------------------------------------------

// A PNG whose header states width x height (bit depth, colour type,
// interlacing) over image_data in one IDAT chunk; cut there, or ended.
std::string stated_png(uint32_t width, uint32_t height, int depth, int colour, bool interlaced,
                       const std::string& image_data, bool cut)
{
    std::string ihdr;
    for (uint32_t v : {width, height})
        for (int k = 24; k >= 0; k -= 8)
            ihdr += static_cast<char>(v >> k);
    ihdr += {static_cast<char>(depth), static_cast<char>(colour), 0, 0, static_cast<char>(interlaced ? 1 : 0)};
    return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr) + png_chunk("IDAT", image_data) +
           (cut ? "" : png_chunk("IEND", ""));
}

struct stated_case {
    const char* name;
    uint32_t width, height;
    int depth, colour;
    bool interlaced, cut;
    const char* err;  // after "in"
};

// A header that states rows far wider or a picture far larger than its
// image data fills is refused for what its data lacks, having held no
// more than its few bytes call for: nothing is made for the rows, an
// interlaced picture's passes included, before their data has come.
TEST(png_rows, WhatAHeaderStatesCostsNothingBeforeItsDataComes)
{
    const char* not_enough = " is a damaged PNG: Not enough image data\r\n";
    const char* truncated = " is a truncated PNG\r\n";
    const stated_case cases[] = {
        {"2^24 x 1 grey", 1u << 24, 1, 8, PNG_COLOR_TYPE_GRAY, false, false, not_enough},
        {"2^24 x 1 grey, cut", 1u << 24, 1, 8, PNG_COLOR_TYPE_GRAY, false, true, truncated},
        {"2^22 x 2 RGBA 16", 1u << 22, 2, 16, PNG_COLOR_TYPE_RGB_ALPHA, false, false, not_enough},
        {"interlaced 4096 x 4096 RGBA 16 (128 MiB of passes), cut", 4096, 4096, 16, PNG_COLOR_TYPE_RGB_ALPHA, true,
         true, truncated},
        {"interlaced 2^24 x 4 grey", 1u << 24, 4, 8, PNG_COLOR_TYPE_GRAY, true, false, not_enough},
        {"interlaced 16384 x 16384 grey (256 MiB, the most), cut", 16384, 16384, 8, PNG_COLOR_TYPE_GRAY, true, true,
         truncated},
    };
    const std::string data = zlib_stream("", 1024);  // 1 KB of zero bytes
    for (const stated_case& c : cases) {
        const std::string png = stated_png(c.width, c.height, c.depth, c.colour, c.interlaced, data, c.cut);
        std::size_t peak = 0;
        reading r;
        {
            const heap_watch watch;
            r = read_png(png);
            peak = watch.peak();
        }
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.err, std::string("in") + c.err) << c.name;
        EXPECT_EQ(r.sizes, 1) << c.name;
        EXPECT_TRUE(r.rgba.empty()) << c.name;
        // The reader's input block (64 KB), zlib's window, libpng's structs.
        EXPECT_LT(peak, std::size_t{256} << 10) << c.name;
    }
}

// An interlaced picture whose passes would pass READ_MAX_MEMORY is refused
// once on_size has taken its size, before any of its data is read, with
// the one line of the bound; one at the bound is read on.  16384 x 16384
// grey passes hold 2^28 bytes, the bound; 16392 x 16384 (one more byte a
// row of each pass but the first two) is past it, and so is the same size
// at 16-bit RGBA.
TEST(png_rows, InterlacedPastTheMemoryBoundIsRefusedBeforeItsData)
{
    const struct {
        uint32_t width;
        int depth, colour;
        bool refused;
    } cases[] = {
        {16384, 8, PNG_COLOR_TYPE_GRAY, false},
        {16392, 8, PNG_COLOR_TYPE_GRAY, true},
        {16384, 16, PNG_COLOR_TYPE_RGB_ALPHA, true},
    };
    for (const auto& c : cases) {
        // Cut after its image data: a reader that went on would say so.
        const std::string png = stated_png(c.width, 16384, c.depth, c.colour, true, zlib_stream("", 1024), true);
        std::size_t peak = 0;
        reading r;
#ifdef VEXA_COUNTS_INFLATE
        const uint64_t before = inflated_bytes_so_far;
#endif
        {
            const heap_watch watch;
            r = read_png(png);
            peak = watch.peak();
        }
        SCOPED_TRACE(std::to_string(c.width) + " x 16384 at " + std::to_string(c.depth) + " bits");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.sizes, 1);
        EXPECT_EQ(r.err, c.refused ? "in needs more than 256 MiB to read\r\n" : "in is a truncated PNG\r\n");
        EXPECT_LT(peak, std::size_t{256} << 10);
#ifdef VEXA_COUNTS_INFLATE
        // Refused, none of its image data inflated; read on, its 1 KB.
        EXPECT_EQ(inflated_bytes_so_far - before, c.refused ? 0u : 1024u);
#endif
    }
}

// A row 2^22 pixels wide taken in pieces costs a few stored rows of it
// (512 KB each at one bit a pixel: libpng's two, the reader's, the first
// row's data inflated ahead), not its 32 MB of RGBA; every piece holds the
// row's pixels.
TEST(png_rows, AWideRowInPiecesHoldsItsStoredBytesNotItsRgba)
{
    constexpr uint32_t W = 1u << 22;
    std::string raw(1 + W / 8, '\0');
    for (uint32_t x = 0; x < W; x += 8)
        raw[1 + x / 8] = static_cast<char>(x / 8 * 37 % 251);
    const std::string png = stated_png(W, 1, 1, PNG_COLOR_TYPE_GRAY, false, zlib_stream(raw), false);
    uint64_t pixels = 0, wrong = 0;
    png_bridge_rows rows;
    rows.on_pixels = [&](uint32_t, uint32_t x, uint32_t n, const uint16_t* rgba) {
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t at = x + i;
            const bool white = (static_cast<uint8_t>(raw[1 + at / 8]) >> (7 - at % 8) & 1) != 0;
            wrong += rgba[4 * i] != (white ? 65535 : 0) || rgba[4 * i + 3] != 65535;
        }
        pixels += n;
    };
    std::size_t peak = 0;
    bool ok = false;
    {
        stream_capture err(PLAT_STDERR);
        const heap_watch watch;
        ok = png_bridge_read_rows(from_string(png), "in", rows, nullptr);
        peak = watch.peak();
    }
    EXPECT_TRUE(ok);
    EXPECT_EQ(pixels, W);
    EXPECT_EQ(wrong, 0u);
    EXPECT_LT(peak, 5 * std::size_t{W / 8}) << "of a row of " << W / 8 << " stored bytes";
}

// A palette index past the palette is found before any of its row goes
// out: the rows before it whole, none of its own.
TEST(png_rows, ARowWithAnIndexPastThePaletteGoesOutNotAtAll)
{
    png_recipe s;
    s.width = 9000;
    s.height = 3;
    s.color_type = PNG_COLOR_TYPE_PALETTE;
    s.bit_depth = 4;
    s.palette = {0xFFFFFF, 0x808080, 0x000000};
    s.samples = [](int x, int y) { return std::vector<uint32_t>{x == 8500 && y == 1 ? 15u : static_cast<uint32_t>(x % 3)}; };
    const reading r = read_in_pieces(make_png(s));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.err, "in is a damaged PNG: pixel 8500,1 is palette entry 15; its palette has 3 entries\r\n");
    EXPECT_EQ(r.rgba.size(), 4u * 9000);
    EXPECT_TRUE(r.in_order);
}

// --- many rows ---------------------------------------------------------

// An 8-bit RGB PNG made as it is read, never whole: its rows deflated as
// stored blocks (so the file is as long as its pixels), put out in IDAT
// chunks a row at a time.  Everything it needs is taken before reading.
class png_stream {
public:
    png_stream(uint32_t width, uint32_t height) : width_(width), height_(height), row_(1 + 3 * std::size_t{width})
    {
        pending_.reserve(1 << 20);
        deflateInit(&zs_, 0);
        std::string head = std::string("\x89PNG\r\n\x1a\n", 8);
        std::string ihdr;
        for (uint32_t v : {width, height})
            for (int k = 24; k >= 0; k -= 8)
                ihdr += static_cast<char>(v >> k);
        ihdr += std::string("\x08\x02\x00\x00\x00", 5);
        head += png_chunk("IHDR", ihdr);
        pending_.assign(head.begin(), head.end());
        deflated_.resize(1 << 18);
    }
    ~png_stream() { deflateEnd(&zs_); }

    static uint8_t value(uint32_t x, uint32_t y, int c) { return static_cast<uint8_t>(x * 7 + y * 13 + c * 101); }

    int32_t read(uint8_t* buf, int32_t n)
    {
        while (at_ == pending_.size() && !finished_)
            make_more();
        const std::size_t k = std::min(static_cast<std::size_t>(n), pending_.size() - at_);
        std::memcpy(buf, pending_.data() + at_, k);
        at_ += k;
        given_ += k;
        return static_cast<int32_t>(k);
    }

    uint32_t rows_made() const { return made_; }
    uint64_t given() const { return given_; }

private:
    // The next row deflated, and what zlib put out as an IDAT chunk; IEND
    // after the last.
    void make_more()
    {
        pending_.clear();
        at_ = 0;
        const bool last = made_ + 1 == height_;
        row_[0] = 0;
        for (uint32_t x = 0; x < width_; ++x)
            for (int c = 0; c < 3; ++c)
                row_[1 + 3 * x + c] = value(x, made_, c);
        ++made_;
        zs_.next_in = row_.data();
        zs_.avail_in = static_cast<uInt>(row_.size());
        do {
            zs_.next_out = deflated_.data();
            zs_.avail_out = static_cast<uInt>(deflated_.size());
            deflate(&zs_, last ? Z_FINISH : Z_NO_FLUSH);
            put_chunk("IDAT", deflated_.data(), deflated_.size() - zs_.avail_out);
        } while (zs_.avail_out == 0);
        if (last) {
            put_chunk("IEND", nullptr, 0);
            finished_ = true;
        }
    }

    void put_chunk(const char* type, const uint8_t* data, std::size_t n)
    {
        if (n == 0 && std::strcmp(type, "IEND") != 0)
            return;
        uint8_t head[8] = {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                           static_cast<uint8_t>(n)};
        std::memcpy(head + 4, type, 4);
        uLong crc = crc32(0, head + 4, 4);
        if (n > 0)
            crc = crc32(crc, data, static_cast<uInt>(n));
        pending_.insert(pending_.end(), head, head + 8);
        if (n > 0)
            pending_.insert(pending_.end(), data, data + n);
        for (int k = 24; k >= 0; k -= 8)
            pending_.push_back(static_cast<uint8_t>(crc >> k));
    }

    uint32_t width_, height_;
    uint32_t made_ = 0;
    bool finished_ = false;
    std::vector<uint8_t> row_;
    std::vector<uint8_t> deflated_;
    std::vector<uint8_t> pending_;
    std::size_t at_ = 0;
    uint64_t given_ = 0;
    z_stream zs_{};
};

// A 4000 x 3000 picture (36 MB of samples) is read a few rows behind its
// making, holding no more than a few rows' worth at once.
TEST(png_rows, ManyRowsAreReadAsTheyComeInLittleMemory)
{
    constexpr uint32_t W = 4000, H = 3000;
    png_stream stream(W, H);
    uint32_t next = 0;
    uint32_t most_ahead = 0;  // rows made beyond the one handed on
    bool right = true;
    png_bridge_rows rows;
    rows.on_size = [](uint32_t w, uint32_t h) { return w == W && h == H; };
    rows.on_row = [&](uint32_t y, const uint16_t* rgba) {
        right = right && y == next++;
        most_ahead = std::max(most_ahead, stream.rows_made() - (y + 1));
        for (uint32_t x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c)
                right = right && rgba[4 * x + c] == png_stream::value(x, y, c) * 257 && rgba[4 * x + 3] == 65535;
    };
    std::size_t peak = 0;
    bool ok = false;
    {
        const png_bridge_read_fn source = [&stream](uint8_t* buf, int32_t n) { return stream.read(buf, n); };
        const heap_watch watch;
        ok = png_bridge_read_rows(source, "in", rows, nullptr);
        peak = watch.peak();
    }
    ASSERT_TRUE(ok);
    EXPECT_TRUE(right);
    EXPECT_EQ(next, H);
    EXPECT_GT(stream.given(), uint64_t{W} * 3 * H);
    // Its input block (64 KB), libpng's and zlib's buffers, a few rows.
    EXPECT_LE(most_ahead, 16u);
    EXPECT_LT(peak, std::size_t{1} << 20) << "of a picture of " << W * 3 * H << " bytes";
}

}  // namespace
