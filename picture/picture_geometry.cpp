#include "picture_geometry.h"

#include <algorithm>

namespace {

// An axis that maps the n picture pixels onto count target pixels whole.
picture_axis whole(uint32_t n, int count, int offset)
{
    picture_axis a;
    a.offset = offset;
    a.count = count;
    a.unit = static_cast<uint64_t>(count);
    a.start = 0;
    a.step = n;
    a.nearest = n < static_cast<uint64_t>(count);
    return a;
}

// An axis of n picture pixels of which the middle is cut out to count target
// pixels, each of which covers pixel_num / pixel_den picture pixels.
picture_axis cut(uint32_t n, int count, uint64_t pixel_num, uint64_t pixel_den)
{
    picture_axis a;
    a.count = count;
    a.unit = 2 * pixel_den;
    a.step = 2 * pixel_num;
    // (n * unit - count * step) / 2, the two sides cut equally.
    a.start = n * pixel_den - static_cast<uint64_t>(count) * pixel_num;
    a.nearest = pixel_num < pixel_den;
    return a;
}

}  // namespace

picture_geometry picture_place(uint32_t width, uint32_t height, int tw, int th, picture_fit fit, int pixel_aspect)
{
    picture_geometry g;
    const uint64_t w = width, h = height;
    const auto utw = static_cast<uint64_t>(tw), uth = static_cast<uint64_t>(th);
    // The target's height in units of its pixels' width: the aspect as seen.
    const uint64_t p = static_cast<uint64_t>(pixel_aspect);
    const uint64_t seen_th = uth * p;
    // Wider than the target, or as wide (width / height >= tw / seen_th).
    const bool wide = w * seen_th >= h * utw;
    switch (fit) {
    case picture_fit::stretch:
        g.x = whole(width, tw, 0);
        g.y = whole(height, th, 0);
        break;
    case picture_fit::fill:
        if (wide) {
            // Each target row h / th picture rows high, each column 1 / p
            // of that wide.
            g.y = whole(height, th, 0);
            g.x = cut(width, tw, h, seen_th);
        } else {
            g.x = whole(width, tw, 0);
            g.y = cut(height, th, p * w, utw);
        }
        break;
    case picture_fit::fit:
        if (w <= utw && h <= seen_th) {
            // k times as wide, k / p times as high (rounded, at least one).
            const uint64_t k = std::min(utw / w, seen_th / h);
            const auto cw = static_cast<int>(w * k);
            const auto ch = static_cast<int>(std::max<uint64_t>(1, (2 * h * k + p) / (2 * p)));
            g.x = whole(width, cw, (tw - cw) / 2);
            g.y = whole(height, ch, (th - ch) / 2);
        } else if (wide) {
            // height * tw / (width * p) rows, rounded, at least one.
            const auto ch = static_cast<int>(std::max<uint64_t>(1, (2 * h * utw + w * p) / (2 * w * p)));
            g.x = whole(width, tw, 0);
            g.y = whole(height, ch, (th - ch) / 2);
        } else {
            const auto cw = static_cast<int>(std::max<uint64_t>(1, (2 * w * seen_th + h) / (2 * h)));
            g.y = whole(height, th, 0);
            g.x = whole(width, cw, (tw - cw) / 2);
        }
        break;
    }
    return g;
}

int picture_reduction(const picture_geometry& g)
{
    for (int d : {8, 4, 2}) {
        const auto ud = static_cast<uint64_t>(d);
        if (!g.x.nearest && !g.y.nearest && g.x.step >= 4 * ud * g.x.unit && g.y.step >= 4 * ud * g.y.unit)
            return d;
    }
    return 1;
}

picture_span picture_span_of(const picture_axis& a, uint32_t n, int reduction, int i)
{
    picture_span s;
    const auto ui = static_cast<uint64_t>(i);
    const uint64_t pixel = static_cast<uint64_t>(reduction) * a.unit;  // units in a reduced pixel
    if (a.nearest) {
        // The picture pixel under the centre of the target pixel.
        const uint64_t at = (2 * a.start + (2 * ui + 1) * a.step) / (2 * a.unit);
        s.first = s.last = static_cast<uint32_t>(std::min<uint64_t>(at, n - 1) / static_cast<uint64_t>(reduction));
        s.w_first = 1;
        return s;
    }
    const uint64_t lo = a.start + ui * a.step;
    const uint64_t hi = lo + a.step;
    const uint64_t end = static_cast<uint64_t>(n) * a.unit;
    const auto overlap = [&](uint64_t x) {
        const uint64_t from = std::max(lo, x * pixel);
        const uint64_t to = std::min({hi, (x + 1) * pixel, end});
        return to > from ? to - from : 0;
    };
    s.first = static_cast<uint32_t>(lo / pixel);
    s.last = static_cast<uint32_t>((hi - 1) / pixel);
    s.w_first = overlap(s.first);
    s.w_last = s.last == s.first ? 0 : overlap(s.last);
    s.w_mid = pixel;  // only the picture's last pixel can be short, and it is the span's last
    return s;
}

uint64_t picture_span_total(const picture_axis& a) { return a.nearest ? 1 : a.step; }

picture_turn picture_turn_of(int orientation)
{
    picture_turn t;
    switch (orientation) {
    case 2: t.flip_x = true; break;
    case 3: t.flip_x = t.flip_y = true; break;
    case 4: t.flip_y = true; break;
    case 5: t.transposed = true; break;
    case 6: t.transposed = t.flip_y = true; break;
    case 7: t.transposed = t.flip_x = t.flip_y = true; break;
    case 8: t.transposed = t.flip_x = true; break;
    default: break;
    }
    return t;
}

picture_span picture_span_reversed(const picture_axis& a, uint32_t n, int reduction, int k)
{
    if (a.nearest) {
        // The pixel under the centre, mirrored: a centre on the line
        // between two pixels takes the same one as the mirrored picture.
        const picture_span s = picture_span_of(a, n, 1, a.count - 1 - k);
        picture_span out;
        out.first = out.last = (n - 1 - s.first) / static_cast<uint32_t>(reduction);
        out.w_first = 1;
        return out;
    }
    // The stretches mirrored: counted from the far end, the axis begins
    // where its last target pixel ends (the stretches lie inside the
    // picture, so this is never below 0: -fit's and -stretch's cover it
    // whole, -fill's leave the same cut at both ends).
    picture_axis m = a;
    m.start = static_cast<uint64_t>(n) * a.unit - a.start - static_cast<uint64_t>(a.count) * a.step;
    return picture_span_of(m, n, reduction, k);
}
