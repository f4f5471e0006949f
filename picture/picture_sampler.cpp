#include "picture_sampler.h"

#include <algorithm>

picture_sampler::picture_sampler(const picture_geometry& g, uint32_t width, uint32_t height, int reduction,
                                 int channels)
    : channels_(channels), count_x_(g.x.count), count_y_(g.y.count),
      row_width_(static_cast<uint32_t>((width + static_cast<uint32_t>(reduction) - 1) / static_cast<uint32_t>(reduction))),
      rows_(static_cast<uint32_t>((height + static_cast<uint32_t>(reduction) - 1) / static_cast<uint32_t>(reduction))),
      total_(picture_span_total(g.x) * picture_span_total(g.y))
{
    for (int i = 0; i < count_x_; ++i)
        spans_x_.push_back(picture_span_of(g.x, width, reduction, i));
    for (int i = 0; i < count_y_; ++i)
        spans_y_.push_back(picture_span_of(g.y, height, reduction, i));
    acc_.assign(static_cast<std::size_t>(channels_) * static_cast<std::size_t>(count_y_) * static_cast<std::size_t>(count_x_), 0);
    row_sum_.assign(static_cast<std::size_t>(channels_) * static_cast<std::size_t>(count_x_), 0);
}

void picture_sampler::add_row(uint32_t y, const uint32_t* values)
{
    // The target rows this row is part of, and its weight in each.
    bool used = false;
    for (const picture_span& s : spans_y_)
        used = used || (s.first <= y && y <= s.last);
    if (!used)
        return;

    std::fill(row_sum_.begin(), row_sum_.end(), 0);
    const auto n = static_cast<std::size_t>(count_x_);
    if (channels_ == 1) {
        for (std::size_t x = 0; x < n; ++x) {
            const picture_span& s = spans_x_[x];
            uint64_t sum = s.w_first * values[s.first];
            if (s.last > s.first) {
                uint64_t mid = 0;
                for (uint32_t i = s.first + 1; i < s.last; ++i)
                    mid += values[i];
                sum += s.w_mid * mid + s.w_last * values[s.last];
            }
            row_sum_[x] = sum;
        }
    } else {
        for (std::size_t x = 0; x < n; ++x) {
            const picture_span& s = spans_x_[x];
            row_sum_[values[s.first] * n + x] += s.w_first;
            if (s.last > s.first) {
                for (uint32_t i = s.first + 1; i < s.last; ++i)
                    row_sum_[values[i] * n + x] += s.w_mid;
                row_sum_[values[s.last] * n + x] += s.w_last;
            }
        }
    }

    for (int ty = 0; ty < count_y_; ++ty) {
        const picture_span& s = spans_y_[static_cast<std::size_t>(ty)];
        if (y < s.first || y > s.last)
            continue;
        const uint64_t w = y == s.first ? s.w_first : y == s.last ? s.w_last : s.w_mid;
        for (int c = 0; c < channels_; ++c) {
            uint64_t* out = &acc_[(static_cast<std::size_t>(c) * static_cast<std::size_t>(count_y_) + static_cast<std::size_t>(ty)) * n];
            const uint64_t* in = &row_sum_[static_cast<std::size_t>(c) * n];
            for (std::size_t x = 0; x < n; ++x)
                out[x] += w * in[x];
        }
    }
}
