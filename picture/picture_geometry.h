// Where a picture lands in the target, and which picture pixels make each
// target pixel.
//
// Along each axis the picture is measured in units, `unit` to a picture
// pixel.  Target pixel offset + i (i from 0 to count - 1) shows the stretch
// [start + i * step, start + (i + 1) * step) of the picture; the target
// pixels before offset and from offset + count on are margin.  All of it is
// whole numbers, so every weight below is exact.
//
//   -fit      the whole picture inside the target, aspect kept, centred; a
//             picture larger than the target is scaled down (the shorter
//             side's pixel count rounded), a smaller one enlarged by the
//             largest whole factor that fits;
//   -fill     the target covered, aspect kept, the middle of the longer side
//             cut out (its edge pixels partly covered);
//   -stretch  each axis scaled to the target on its own.
//
// The target's pixels may be taller than wide (pixel_aspect 2: each twice
// as high as wide, as the screen's 4:3 view shows them): -fit and -fill then
// keep the aspect that the picture has where it is seen, so a square
// picture covers as many target columns as twice its target rows.  A
// smaller picture is then enlarged by the largest whole factor k that fits
// it, k times as wide and k / 2 as high (rounded); -stretch takes no heed.
#pragma once

#include <cstdint>

enum class picture_fit { fit, fill, stretch };

struct picture_axis {
    int offset = 0;     // first target pixel showing the picture
    int count = 0;      // target pixels showing it
    uint64_t unit = 1;  // units in a picture pixel
    uint64_t start = 0; // where target pixel `offset` begins, in units
    uint64_t step = 1;  // units in a target pixel
    // Enlarging (a target pixel smaller than a picture pixel): each target
    // pixel takes the picture pixel under its centre, which gives whole
    // blocks where the factor is whole.  Otherwise the target pixel is the
    // mean of the area it covers.
    bool nearest = false;
};

struct picture_geometry {
    picture_axis x, y;
};

// The placement of a width x height picture (both at least 1) in a target
// of target_width x target_height, whose pixels are pixel_aspect (1 or 2)
// times as high as wide.
picture_geometry picture_place(uint32_t width, uint32_t height, int target_width, int target_height, picture_fit fit,
                               int pixel_aspect = 1);

// The largest reduction (8, 4 or 2) that a decoder may apply to the picture
// before it is resampled, such that every target pixel still covers at
// least four of the reduced pixels in each direction; 1 when none does.
int picture_reduction(const picture_geometry& g);

// The source pixels of target pixel offset + i along an axis of n picture
// pixels, read as ceil(n / reduction) reduced pixels, each of which covers
// `reduction` picture pixels (the last one what is left): the first and
// last, and the weights (in units) of the first, of each one between and of
// the last.  Their weights add up to total.
struct picture_span {
    uint32_t first = 0, last = 0;
    uint64_t w_first = 0, w_mid = 0, w_last = 0;
};
picture_span picture_span_of(const picture_axis& a, uint32_t n, int reduction, int i);
// What the weights of each target pixel add up to: step, or 1 when nearest.
uint64_t picture_span_total(const picture_axis& a);

// How a picture's stored rows are turned to show it, by its EXIF
// orientation (1 to 8; any other number as 1): transposed (5 to 8), the
// stored rows are the shown picture's columns, and the shown picture is
// height x width; flip_x, the stored x runs against the shown axis it lies
// along (the shown x, or transposed the shown y), and flip_y likewise for
// the stored y.  Orientation 6 (a phone held upright) shows stored pixel
// (x, y) at (height - 1 - y, x).
struct picture_turn {
    bool transposed = false;
    bool flip_x = false, flip_y = false;
};
picture_turn picture_turn_of(int orientation);

// The spans of an axis whose stored pixels run against it, from its far
// end: span k is target pixel count - 1 - k, over the n stored pixels
// counted from the far end, and read as ceil(n / reduction) reduced pixels
// counted from there too (as a decoder reduces the stored rows: the short
// last one lies where the axis begins).  The weights are those of the axis
// over the mirrored picture, so that turned rows make exactly the sums of
// the turned picture; the spans rise with k, as picture_span_of's do.
picture_span picture_span_reversed(const picture_axis& a, uint32_t n, int reduction, int k);
