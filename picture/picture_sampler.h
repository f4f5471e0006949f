// The area mean of every target pixel, gathered while the picture's rows
// arrive, so that memory does not grow with the picture's height.
//
//     picture_sampler s(geometry, width, height, reduction, channels);
//     for each row y of s.row_width() values:  s.add_row(y, values);
//     s.mean(c, x, y) ...
//
// A row may come reduced by the decoder (picture_reduction): then each of
// its values stands for `reduction` picture pixels in each direction.  With
// channels > 1 each value is the channel it counts for (a slot, as in the
// level maps), and the sampler gathers how much of each target pixel every
// channel covers.
#pragma once

#include <cstdint>
#include <vector>

#include "picture_geometry.h"

class picture_sampler {
public:
    picture_sampler(const picture_geometry& g, uint32_t width, uint32_t height, int reduction, int channels);

    uint32_t row_width() const { return row_width_; }
    uint32_t rows() const { return rows_; }

    // One reduced row (y from 0 to rows() - 1, each once): with one channel,
    // row_width() values of linear light; with more, row_width() channel
    // numbers.
    void add_row(uint32_t y, const uint32_t* values);

    // What the weights of a target pixel add up to.
    uint64_t total() const { return total_; }
    // Target pixel (x, y) of the geometry's count_x x count_y (from 0 at the
    // picture's first target pixel): the sum of value times weight, or with
    // channels, the weight of channel c.
    uint64_t sum(int c, int x, int y) const
    {
        return acc_[(static_cast<std::size_t>(c) * count_y_ + static_cast<std::size_t>(y)) * count_x_ +
                    static_cast<std::size_t>(x)];
    }
    // The rounded mean of one channel.
    uint32_t mean(int x, int y) const { return static_cast<uint32_t>((sum(0, x, y) + total_ / 2) / total_); }

private:
    int channels_;
    int count_x_, count_y_;
    uint32_t row_width_, rows_;
    uint64_t total_;
    std::vector<picture_span> spans_x_, spans_y_;
    std::vector<uint64_t> acc_;      // [channel][y][x]
    std::vector<uint64_t> row_sum_;  // [channel][x], the row being added
};
