// A picture of any size and colours onto a vexa image, the rows handed in
// as a decoder produces them.
//
//     picture_run run(options, width, height, may_reduce);
//     ... run.row(y, rgba) for y = 0 .. run.rows() - 1, run.row_width() pixels
//         (or run.pixels(y, x, n, rgba) for the pieces of each row) ...
//     if (run.finish(&img) != picture_status::done) ...
//     run.finish(other, &img)   (options of the same sums: the rows not again)
//
// What a run holds grows with the target, not the picture: its rows are
// taken a bounded piece at a time, so a picture millions of pixels wide
// costs no more memory than a narrow one.
//
// The way through: each pixel's colour to grey (the luma weights of
// png2vexa on the stored values), alpha laid over white (or another
// level's grey); to linear light
// (picture_srgb.h); the area mean of each target pixel (picture_sampler.h);
// -normalise and -gamma (picture_tone.h); dithered to the four levels
// (picture_dither.h); the margins; -r.  With a level map (rank or map) each
// pixel becomes its level's grey first, and the way goes on from there.
//
// Pixels come as R, G, B, A of 16 bits each, the values as stored scaled to
// 16 bits (an 8-bit v as v * 257).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "picture_dither.h"
#include "picture_geometry.h"
#include "picture_sampler.h"
#include "vexa.h"

enum class picture_levels {
    grey,  // the picture's greys
    rank,  // its distinct colours (at most 4), lightest to darkest, onto the levels
    map,   // each pixel to the nearest of four given colours, one a level
};

// The size of the target: width from 1 to PICTURE_MAX_WIDTH, height from 1
// to PICTURE_MAX_HEIGHT (the screen's visible area).  picture_run::finish
// makes a vexa image, which takes one of the sizes of vexa_size_table;
// finish_levels makes a grid of levels of any of them.
constexpr int PICTURE_MAX_WIDTH = 640;
constexpr int PICTURE_MAX_HEIGHT = 240;

struct picture_options {
    int width = 48, height = 48;  // 1 x 1 to PICTURE_MAX_WIDTH x PICTURE_MAX_HEIGHT
    picture_fit fit = picture_fit::fit;
    picture_dither dither = picture_dither::fs;
    bool normalise = false;
    int gamma_milli = 1000;  // 200 to 5000: the gamma times 1000
    picture_levels levels = picture_levels::grey;
    std::array<uint32_t, 4> map{};  // 0xRRGGBB of levels 0 to 3, for picture_levels::map
    int background = 0;             // the level of the margins
    bool reverse = false;           // every level l of the result as 3 - l
    // How the rows as they come are turned to show the picture: an EXIF
    // orientation, 1 (as they are) to 8 (picture_turn_of); the picture is
    // fitted as shown.  0: as the picture itself says, where its reader
    // tells (picture_read_run takes its EXIF's), else as they are.
    int orientation = 0;
    // The target's pixels twice as high as wide (the screen's 4:3 view), so
    // that -fit and -fill keep the picture's aspect as it is seen there.
    bool tall = false;
    // The level whose grey (VEXA_GREY) a pixel's alpha is laid over: 0,
    // white, as before there was a choice.
    int alpha = 0;
    uint32_t frame = 1;  // of an animation, the frame to read, from 1
};

// Whether runs of the same picture under a and b gather the same sums: the
// same frame, size, fit, orientation, pixel shape, alpha backdrop and levels
// (and map colours, for a map), which are all that comes before the tone.  The rest (dither, -normalise, -gamma, the
// background, -r) only changes what finish makes of the sums.
bool picture_same_sums(const picture_options& a, const picture_options& b);

enum class picture_status {
    done,
    too_many_colours,  // rank: more than 4 distinct colours
};

// The 16-bit grey that alpha is laid over under options' alpha level: that
// level's VEXA_GREY times 257 (level 0: 65535, white).
uint32_t picture_backdrop(int alpha_level);
constexpr uint32_t PICTURE_WHITE = 65535;

// The grey of a pixel (16-bit samples), alpha laid over the backdrop grey
// (white unless given): an equal R, G and B stay as they are, other colours
// take 0.2126 R + 0.7152 G + 0.0722 B rounded.
uint32_t picture_grey(const uint16_t* rgba, uint32_t backdrop = PICTURE_WHITE);
// picture_linear(grey) by a table the compiler made.
uint32_t picture_linear_of_grey(uint32_t grey);
// Each of R, G and B laid over the backdrop grey by its alpha:
// (v A + backdrop (65535 - A)) / 65535, rounded.
std::array<uint32_t, 3> picture_over(const uint16_t* rgba, uint32_t backdrop);
inline std::array<uint32_t, 3> picture_over_white(const uint16_t* rgba) { return picture_over(rgba, PICTURE_WHITE); }

// A decoder's rows as the file stores them, for a run that takes them
// straight to linear light (picture_run::stored_rows), with no RGBA of them:
// what the samples are.  Each pixel's light is the one picture_grey and
// picture_linear_of_grey give the RGBA that the samples stand for (each
// sample scaled exactly to 16 bits, grey in R, G and B, a palette entry's
// colour and alpha, A 0 for the colour tRNS names and 65535 where there is
// no alpha).
enum class picture_colour : uint8_t { grey, grey_alpha, rgb, rgba, palette };
struct picture_stored_format {
    picture_colour colour = picture_colour::grey;
    int depth = 8;                 // bits a sample: 1, 2, 4, 8 or 16 (palette: at most 8)
    uint8_t palette[256][4] = {};  // palette: R, G, B, A of each entry
    bool keyed = false;            // grey or RGB: the one colour that is transparent,
    uint16_t key[3] = {};          // at the depth: grey in key[0], or R, G, B
};

// The linear light of a stored row's pixels, alpha laid over backdrop.
class picture_stored_light {
public:
    explicit picture_stored_light(const picture_stored_format& format, uint32_t backdrop = PICTURE_WHITE);
    // Pixels x0 to x0 + n - 1 of the stored row into out (n values); a
    // palette index must be in the palette (an entry past PLTE's reads as
    // the entry it is given).
    void convert(const uint8_t* row, uint32_t x0, uint32_t n, uint32_t* out) const;

private:
    picture_stored_format format_;
    uint32_t backdrop_;
    std::array<uint32_t, 256> light_{};  // grey of 8 bits or fewer, and palette: each sample's light
    uint32_t key_[3] = {};               // tRNS's colour scaled to 16 bits
};

class picture_run {
public:
    // A picture of width x height pixels (each at least 1) as stored, its
    // rows to come in that order, turned by opt's orientation.  may_reduce:
    // the decoder can hand the rows reduced by picture_reduction (chosen by
    // the picture as shown).
    picture_run(const picture_options& opt, uint32_t width, uint32_t height, bool may_reduce);

    // The reduction the rows come at (1 unless may_reduce), their number and
    // their width in pixels.
    int reduction() const { return reduction_; }
    uint32_t rows() const { return sampler_.rows(); }
    uint32_t row_width() const { return sampler_.row_width(); }

    // Row y (from 0, each once) of row_width() pixels, R, G, B, A each.
    void row(uint32_t y, const uint16_t* rgba);
    // Or row y in pieces, given in order from x = 0: pixels x to x + n - 1
    // of it.
    void pixels(uint32_t y, uint32_t x, uint32_t n, const uint16_t* rgba);
    // Or count whole rows from row y, one after another, at most PIECE
    // pixels in all: a narrow picture's rows a call for many.
    void rows(uint32_t y, uint32_t count, const uint16_t* rgba);
    // Or the rows as stored (picture_levels::grey only): their format once,
    // before the first, then count whole rows from row y, row_bytes each,
    // one after another.  The same light and sums as their RGBA.
    void stored_format(const picture_stored_format& format) { stored_.emplace(format, backdrop_); }
    void stored_rows(uint32_t y, uint32_t count, const uint8_t* rows, std::size_t row_bytes);
    // Or an interlaced picture's passes as they come: row y's pixels x0,
    // x0 + dx, ... (n of them) packed as stored, the rows of the passes in
    // any order, each pixel of the picture once.  The same sums.
    void stored_spaced(uint32_t y, uint32_t x0, uint32_t dx, uint32_t n, const uint8_t* row);
    // Or (picture_levels::grey) count whole rows from row y of each pixel's
    // linear light, as the run makes it (picture_linear_of_grey of
    // picture_grey, or picture_stored_light's): light kept from an earlier
    // run gathers the sums of another size or fit with no pixel read again.
    void light_rows(uint32_t y, uint32_t count, const uint32_t* light) { sampler_.add_rows(y, count, light); }
    // True once the picture has shown more colours than rank takes: its
    // remaining rows change nothing.
    bool refused() const { return too_many_; }

    // The vexa image made (its size, height, width and pixels; the reverse
    // flag untouched), or why it cannot be.
    picture_status finish(vexa_image* out) const { return finish(opt_, out); }
    // Or the image under other options of the same sums (picture_same_sums
    // with options()): a run whose rows are all in makes each of them
    // without its rows again, and stays as it is.
    picture_status finish(const picture_options& opt, vexa_image* out) const;
    // Or the result as levels, one byte (0 to 3, as stored: -r applied) a
    // pixel, row after row, options().width x options().height of them:
    // the target at any size.  finish packs these same levels.
    picture_status finish_levels(std::vector<uint8_t>* out) const { return finish_levels(opt_, out); }
    picture_status finish_levels(const picture_options& opt, std::vector<uint8_t>* out) const;
    const picture_options& options() const { return opt_; }

private:
    // Pixels x to x + n - 1 of row y, n at most PIECE.
    void piece(uint32_t y, uint32_t x, uint32_t n, const uint16_t* rgba);

    picture_options opt_;
    picture_geometry geometry_;
    int reduction_;
    picture_sampler sampler_;
public:
    // The most pixels taken at once (pixels, rows).
    static constexpr uint32_t PIECE = 4096;

private:
    // The values of a piece of a row, or of rows, at most PIECE of them.
    void values_of(uint32_t n, const uint16_t* rgba);
    std::vector<uint32_t> values_;
    const uint32_t* linear_;  // picture_linear of every 16-bit grey
    uint32_t backdrop_;       // the grey alpha is laid over
    std::optional<picture_stored_light> stored_;
    // The distinct colours seen, each 0xRRRRGGGGBBBB, for rank.
    std::vector<uint64_t> colours_;
    bool too_many_ = false;
};
