#include "picture_sampler.h"

#include <algorithm>
#include <tuple>
#include <utility>

picture_sampler::picture_sampler(const picture_geometry& g, uint32_t width, uint32_t height, int reduction,
                                 int channels, int orientation)
    : channels_(channels), turn_(picture_turn_of(orientation)), count_x_(turn_.transposed ? g.y.count : g.x.count),
      count_y_(turn_.transposed ? g.x.count : g.y.count),
      row_width_(static_cast<uint32_t>((width + static_cast<uint32_t>(reduction) - 1) / static_cast<uint32_t>(reduction))),
      rows_(static_cast<uint32_t>((height + static_cast<uint32_t>(reduction) - 1) / static_cast<uint32_t>(reduction))),
      total_(picture_span_total(g.x) * picture_span_total(g.y))
{
    // Each stored axis with the shown axis it lies along.
    const picture_axis& along_x = turn_.transposed ? g.y : g.x;
    const picture_axis& along_y = turn_.transposed ? g.x : g.y;
    for (int i = 0; i < count_x_; ++i)
        spans_x_.push_back(turn_.flip_x ? picture_span_reversed(along_x, width, reduction, i)
                                        : picture_span_of(along_x, width, reduction, i));
    for (int i = 0; i < count_y_; ++i)
        spans_y_.push_back(turn_.flip_y ? picture_span_reversed(along_y, height, reduction, i)
                                        : picture_span_of(along_y, height, reduction, i));
    acc_.assign(static_cast<std::size_t>(channels_) * static_cast<std::size_t>(count_y_) * static_cast<std::size_t>(count_x_), 0);
    row_sum_.assign(static_cast<std::size_t>(channels_) * static_cast<std::size_t>(count_x_), 0);
}

namespace {

// Along an axis both ends of the spans rise with the target pixel, so the
// spans that take in picture pixel p are one run, found by halving rather
// than by looking at every span: the first of them (or the first span past
// p) ...
std::size_t first_span_with(const std::vector<picture_span>& spans, uint32_t p, uint64_t* looked_at)
{
    const auto at = std::partition_point(spans.begin(), spans.end(), [p, looked_at](const picture_span& s) {
        ++*looked_at;
        return s.last < p;
    });
    return static_cast<std::size_t>(at - spans.begin());
}

// ... and all of them, as [from, to).
std::pair<std::size_t, std::size_t> spans_with(const std::vector<picture_span>& spans, uint32_t p,
                                               uint64_t* looked_at)
{
    const std::size_t from = first_span_with(spans, p, looked_at);
    std::size_t to = from;
    while (to < spans.size() && spans[to].first <= p)
        ++to, ++*looked_at;
    return {from, to};
}

// A whole row's values weighed over a span of it.
uint64_t span_sum(const picture_span& s, const uint32_t* values)
{
    uint64_t sum = s.w_first * values[s.first];
    if (s.last > s.first) {
        uint64_t mid = 0;
        for (uint32_t i = s.first + 1; i < s.last; ++i)
            mid += values[i];
        sum += s.w_mid * mid + s.w_last * values[s.last];
    }
    return sum;
}

}  // namespace

// The row sums of row y (row_sum_) into the target rows it is part of,
// each by the row's weight there.
void picture_sampler::add_row_sums(uint32_t y)
{
    const auto cols = static_cast<std::size_t>(count_x_);
    looked_at_ += cols + rows_to_ - rows_from_;
    for (std::size_t ty = rows_from_; ty < rows_to_; ++ty) {
        const picture_span& s = spans_y_[ty];
        const uint64_t w = y == s.first ? s.w_first : y == s.last ? s.w_last : s.w_mid;
        uint64_t* out = &acc_[ty * cols];
        for (std::size_t tx = 0; tx < cols; ++tx)
            out[tx] += w * row_sum_[tx];
    }
}

void picture_sampler::find_target_rows(uint32_t y)
{
    // After the row above, those from where its own began.
    if (y > 0 && y == row_ + 1) {
        while (rows_from_ < spans_y_.size() && spans_y_[rows_from_].last < y)
            ++rows_from_, ++looked_at_;
        rows_to_ = std::max(rows_to_, rows_from_);
        while (rows_to_ < spans_y_.size() && spans_y_[rows_to_].first <= y)
            ++rows_to_, ++looked_at_;
    } else {
        std::tie(rows_from_, rows_to_) = spans_with(spans_y_, y, &looked_at_);
    }
    row_ = y;
}

void picture_sampler::add_row(uint32_t y, const uint32_t* values)
{
    if (channels_ != 1) {
        add_pixels(y, 0, row_width_, values);
        return;
    }
    // A whole row of one channel: each target column's sum made at once,
    // with no row sums to clear first.
    find_target_rows(y);
    if (rows_from_ == rows_to_)
        return;
    const auto cols = static_cast<std::size_t>(count_x_);
    for (std::size_t tx = 0; tx < cols; ++tx)
        row_sum_[tx] = span_sum(spans_x_[tx], values);
    add_row_sums(y);
}

void picture_sampler::add_rows(uint32_t y, uint32_t count, const uint32_t* values)
{
    if (channels_ != 1) {
        for (uint32_t i = 0; i < count; ++i)
            add_pixels(y + i, 0, row_width_, values + static_cast<std::size_t>(i) * row_width_);
        return;
    }
    const auto cols = static_cast<std::size_t>(count_x_);
    for (uint32_t i = 0; i < count;) {
        // Rows that are no target row's first or last, and from which no
        // target row begins, weigh the same in the same target rows: their
        // column sums added up first, then into the target rows once.
        find_target_rows(y + i);
        uint32_t plain_to = y + count;  // the first row past the run
        for (std::size_t ty = rows_from_; ty < rows_to_; ++ty)
            plain_to = std::min(plain_to, spans_y_[ty].last);
        if (rows_to_ < spans_y_.size())
            plain_to = std::min(plain_to, spans_y_[rows_to_].first);
        bool plain = rows_from_ < rows_to_ && plain_to > y + i;
        for (std::size_t ty = rows_from_; plain && ty < rows_to_; ++ty)
            plain = spans_y_[ty].first < y + i;
        if (!plain) {
            add_row(y + i, values + static_cast<std::size_t>(i) * row_width_);
            ++i;
            continue;
        }
        const uint32_t run = plain_to - (y + i);
        std::fill(row_sum_.begin(), row_sum_.end(), 0);
        for (uint32_t k = 0; k < run; ++k, ++i) {
            const uint32_t* row = values + static_cast<std::size_t>(i) * row_width_;
            for (std::size_t tx = 0; tx < cols; ++tx)
                row_sum_[tx] += span_sum(spans_x_[tx], row);
        }
        row_ = y + i - 1;
        looked_at_ += cols * run + rows_to_ - rows_from_;
        for (std::size_t ty = rows_from_; ty < rows_to_; ++ty) {
            uint64_t* out = &acc_[ty * cols];
            const uint64_t w = spans_y_[ty].w_mid;
            for (std::size_t tx = 0; tx < cols; ++tx)
                out[tx] += w * row_sum_[tx];
        }
    }
}

void picture_sampler::add_pixels(uint32_t y, uint32_t x, uint32_t n, const uint32_t* values)
{
    if (x == 0) {
        find_target_rows(y);
        if (rows_from_ < rows_to_)
            std::fill(row_sum_.begin(), row_sum_.end(), 0);
    }
    if (rows_from_ == rows_to_ || n == 0)
        return;

    // Each target column that the piece takes part in: the weights of the
    // piece's pixels in its span.
    const auto cols = static_cast<std::size_t>(count_x_);
    const uint32_t end = x + n - 1;  // the piece's last pixel
    for (std::size_t tx = x == 0 ? 0 : first_span_with(spans_x_, x, &looked_at_); tx < cols && spans_x_[tx].first <= end;
         ++tx) {
        const picture_span& s = spans_x_[tx];
        ++looked_at_;
        uint32_t i = std::max(s.first, x);
        const uint32_t last = std::min(s.last, end);
        if (channels_ == 1) {
            uint64_t sum = 0;
            if (i == s.first)
                sum += s.w_first * values[i++ - x];
            uint64_t mid = 0;
            for (; i <= last && i < s.last; ++i)
                mid += values[i - x];
            sum += s.w_mid * mid;
            if (i <= last)  // i is the span's last, past its first
                sum += s.w_last * values[i - x];
            row_sum_[tx] += sum;
        } else {
            if (i == s.first)
                row_sum_[values[i++ - x] * cols + tx] += s.w_first;
            for (; i <= last && i < s.last; ++i)
                row_sum_[values[i - x] * cols + tx] += s.w_mid;
            if (i <= last)
                row_sum_[values[i - x] * cols + tx] += s.w_last;
        }
    }
    if (end + 1 < row_width_)
        return;

    // The row is in: into the target rows, each by the row's weight there.
    looked_at_ += rows_to_ - rows_from_;
    const std::size_t plane = static_cast<std::size_t>(count_y_) * cols;  // a channel's target pixels
    for (std::size_t ty = rows_from_; ty < rows_to_; ++ty) {
        const picture_span& s = spans_y_[ty];
        const uint64_t w = y == s.first ? s.w_first : y == s.last ? s.w_last : s.w_mid;
        uint64_t* out = &acc_[ty * cols];
        const uint64_t* in = row_sum_.data();
        for (int c = 0; c < channels_; ++c, out += plane, in += cols) {
            for (std::size_t tx = 0; tx < cols; ++tx)
                out[tx] += w * in[tx];
        }
    }
}

void picture_sampler::add_spaced(uint32_t y, uint32_t x0, uint32_t dx, uint32_t k, uint32_t n, uint32_t count,
                                 const uint32_t* values)
{
    if (k == 0) {
        find_target_rows(y);
        if (rows_from_ < rows_to_)
            std::fill(row_sum_.begin(), row_sum_.end(), 0);
        spaced_col_ = 0;
    }
    if (rows_from_ == rows_to_)
        return;
    // Each pixel into the target columns whose spans take it in, by its
    // weight there; the pixels rise along the row, and so do the columns.
    const auto cols = static_cast<std::size_t>(count_x_);
    std::size_t tx = spaced_col_;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t x = x0 + (k + i) * dx;
        while (tx < cols && spans_x_[tx].last < x)
            ++tx, ++looked_at_;
        for (std::size_t t = tx; t < cols && spans_x_[t].first <= x; ++t) {
            const picture_span& s = spans_x_[t];
            const uint64_t w = x == s.first ? s.w_first : x == s.last ? s.w_last : s.w_mid;
            row_sum_[t] += w * values[i];
        }
    }
    spaced_col_ = tx;
    if (k + n < count)
        return;

    // The row's pixels are in: into the target rows, each by the row's
    // weight there.
    add_row_sums(y);
}
