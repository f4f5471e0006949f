// The area mean of every target pixel, gathered while the picture's rows
// arrive, so that memory does not grow with the picture's height.
//
//     picture_sampler s(geometry, width, height, reduction, channels);
//     for each row y of s.row_width() values:  s.add_row(y, values);
//       (or its pieces in order:  s.add_pixels(y, x, n, values) ...)
//     s.mean(c, x, y) ...
//
// A row costs the target pixels it is part of, not the target's size: a
// picture one pixel wide and millions high pays little for each row.
// A row may come reduced by the decoder (picture_reduction): then each of
// its values stands for `reduction` picture pixels in each direction.  With
// channels > 1 each value is the channel it counts for (a slot, as in the
// level maps), and the sampler gathers how much of each target pixel every
// channel covers.
//
// A picture whose stored rows are turned to show it (picture_turn_of: an
// EXIF orientation) still comes in its stored rows: the sampler's spans
// follow the stored axes (the shown axis each lies along, read from its
// far end where flipped), so that each stored row lands in the target
// pixels the turn puts it in, with the sums of the turned picture, and
// nothing of the picture is held.
#pragma once

#include <cstdint>
#include <vector>

#include "picture_geometry.h"

class picture_sampler {
public:
    // g places the picture as shown; width and height are its size as
    // stored, and the rows come as stored.
    picture_sampler(const picture_geometry& g, uint32_t width, uint32_t height, int reduction, int channels,
                    int orientation = 1);

    uint32_t row_width() const { return row_width_; }
    uint32_t rows() const { return rows_; }

    // One reduced row (y from 0 to rows() - 1, each once): with one channel,
    // row_width() values of linear light; with more, row_width() channel
    // numbers.
    void add_row(uint32_t y, const uint32_t* values);
    // Values x to x + n - 1 of row y, the pieces of a row given in order from
    // x = 0: the row counts once its last piece is in.  What the sampler
    // holds does not grow with the length of a row.
    void add_pixels(uint32_t y, uint32_t x, uint32_t n, const uint32_t* values);
    // Or count whole rows from row y, one after another (one channel):
    // the rows that weigh the same in the same target rows are summed
    // first, so that a narrow picture's rows cost little each.
    void add_rows(uint32_t y, uint32_t count, const uint32_t* values);

    // Or (one channel) a row's pixels spaced dx apart, as an interlaced
    // picture's passes hold them: pixels k to k + n - 1 of the count that
    // row y has at x0, x0 + dx, ..., given in order from k = 0; the row's
    // pixels count once its last is in.  The rows of the passes come in
    // any order, and each pixel of the picture once, with its own weight:
    // the sums are those of the whole rows.
    void add_spaced(uint32_t y, uint32_t x0, uint32_t dx, uint32_t k, uint32_t n, uint32_t count,
                    const uint32_t* values);

    // What the weights of a target pixel add up to.
    uint64_t total() const { return total_; }
    // Target pixel (x, y) of the geometry's count_x x count_y, as shown
    // (from 0 at the picture's first target pixel): the sum of value times weight, or with
    // channels, the weight of channel c.
    uint64_t sum(int c, int x, int y) const
    {
        // The target pixel in the stored axes' order.
        int sx = turn_.transposed ? y : x, sy = turn_.transposed ? x : y;
        if (turn_.flip_x)
            sx = count_x_ - 1 - sx;
        if (turn_.flip_y)
            sy = count_y_ - 1 - sy;
        return acc_[(static_cast<std::size_t>(c) * count_y_ + static_cast<std::size_t>(sy)) * count_x_ +
                    static_cast<std::size_t>(sx)];
    }
    // The spans looked at so far, across and down: a row costs those of
    // the target pixels it is part of (and a few to find them), not the
    // target's width or height.
    uint64_t spans_looked_at() const { return looked_at_; }

    // The rounded mean of one channel.
    uint32_t mean(int x, int y) const { return static_cast<uint32_t>((sum(0, x, y) + total_ / 2) / total_); }

private:
    // The target rows that row y is part of, into rows_from_ and rows_to_.
    void find_target_rows(uint32_t y);
    // Row y's sums into its target rows.
    void add_row_sums(uint32_t y);

    int channels_;
    picture_turn turn_;
    int count_x_, count_y_;  // target pixels along the stored x and y
    uint32_t row_width_, rows_;
    uint64_t total_;
    std::vector<picture_span> spans_x_, spans_y_;  // along the stored x and y
    std::vector<uint64_t> acc_;      // [channel][y][x], y and x along the stored axes
    std::vector<uint64_t> row_sum_;  // [channel][x], the row being added
    // The target rows [rows_from_, rows_to_) that the row being added is
    // part of (none: it is not used).
    std::size_t rows_from_ = 0, rows_to_ = 0;
    uint32_t row_ = 0;  // the row being added, or the last
    std::size_t spaced_col_ = 0;  // add_spaced: the first target column its next pixel may be in
    uint64_t looked_at_ = 0;
};
