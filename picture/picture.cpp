#include "picture.h"

#include <algorithm>
#include <cstring>

#include "picture_srgb.h"
#include "picture_tone.h"
#include "vexa_levels.h"

namespace {

int channels_of(picture_levels levels) { return levels == picture_levels::grey ? 1 : 4; }

// A sample laid over the backdrop grey by its alpha.
uint32_t over(uint32_t value, uint32_t alpha, uint32_t backdrop)
{
    return (value * alpha + backdrop * (65535u - alpha) + 32767u) / 65535u;
}

uint32_t luma(uint32_t r, uint32_t g, uint32_t b)
{
    if (r == g && g == b)
        return r;
    return (2126u * r + 7152u * g + 722u * b + 5000u) / 10000u;
}

#if VEXA_PICTURE_TABLE_AT_LOAD
// The WebAssembly module is downloaded whole, and the table is a quarter of
// its size as data: there it is made once as the module loads (a few
// milliseconds), the same integers.
struct linear_table_at_load {
    std::array<uint32_t, 65536> values;
    linear_table_at_load()
    {
        for (uint32_t g = 0; g < values.size(); ++g)
            values[g] = picture_linear(g);
    }
    uint32_t operator[](std::size_t g) const { return values[g]; }
    const uint32_t* data() const { return values.data(); }
};
const linear_table_at_load LINEAR_TABLE;
#else
// picture_linear of every 16-bit grey, made by the compiler: a lookup where
// a photo's millions of pixels each need one, and no work at the start of a
// run (made there, it was most of a small picture's instructions).  The
// same integers as the function.
constexpr std::array<uint32_t, 65536> make_linear_table()
{
    std::array<uint32_t, 65536> t{};
    for (uint32_t g = 0; g < t.size(); ++g)
        t[g] = picture_linear(g);
    return t;
}

constexpr std::array<uint32_t, 65536> LINEAR_TABLE = make_linear_table();
#endif

// picture_grey of the 16-bit samples.
inline uint32_t grey_of(uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint32_t backdrop)
{
    const uint32_t c = luma(r, g, b);
    return a == 65535 ? c : over(c, a, backdrop);
}

// The i-th sample of a stored row at a depth of 8 bits or fewer.
inline uint32_t low_sample(const uint8_t* row, std::size_t i, int depth)
{
    const std::size_t bit = i * static_cast<std::size_t>(depth);
    return (row[bit / 8] >> (8 - depth - static_cast<int>(bit % 8))) & ((1u << depth) - 1);
}

// Light of the pixels of a stored row, get(i) its i-th sample scaled to 16
// bits: the colour type looked at once for the pixels, not for each.
// key: tRNS's colour scaled to 16 bits, where keyed; backdrop: the grey
// alpha is laid over.
template <typename Get>
void light_of_samples(const picture_stored_format& f, const uint32_t* key, uint32_t backdrop, const Get& get,
                      uint32_t x0, uint32_t n, uint32_t* out)
{
    const uint32_t end = x0 + n;
    switch (f.colour) {
    case picture_colour::grey:  // 16 bits (fewer take a table)
        for (uint32_t x = x0; x < end; ++x, ++out) {
            const uint32_t v = get(x);
            *out = LINEAR_TABLE[f.keyed && v == key[0] ? backdrop : v];
        }
        break;
    case picture_colour::grey_alpha:
        for (uint32_t x = x0; x < end; ++x, ++out) {
            const uint32_t v = get(2 * static_cast<std::size_t>(x));
            *out = LINEAR_TABLE[grey_of(v, v, v, get(2 * static_cast<std::size_t>(x) + 1), backdrop)];
        }
        break;
    case picture_colour::rgb:
        for (uint32_t x = x0; x < end; ++x, ++out) {
            const std::size_t i = 3 * static_cast<std::size_t>(x);
            const uint32_t r = get(i), g = get(i + 1), b = get(i + 2);
            const bool keyed = f.keyed && r == key[0] && g == key[1] && b == key[2];
            *out = LINEAR_TABLE[keyed ? backdrop : luma(r, g, b)];
        }
        break;
    case picture_colour::rgba:
        for (uint32_t x = x0; x < end; ++x, ++out) {
            const std::size_t i = 4 * static_cast<std::size_t>(x);
            *out = LINEAR_TABLE[grey_of(get(i), get(i + 1), get(i + 2), get(i + 3), backdrop)];
        }
        break;
    case picture_colour::palette:
        break;  // a table
    }
}

uint64_t key_of(const std::array<uint32_t, 3>& c)
{
    return static_cast<uint64_t>(c[0]) << 32 | static_cast<uint64_t>(c[1]) << 16 | c[2];
}

uint32_t grey_of_key(uint64_t key)
{
    return luma(static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key >> 16) & 0xFFFF,
                static_cast<uint32_t>(key) & 0xFFFF);
}

// The level whose map colour is nearest (squared distance of 16-bit
// samples); the first of equally near ones.
int nearest_map_level(const std::array<uint32_t, 3>& c, const std::array<uint32_t, 4>& map)
{
    int best = 0;
    uint64_t best_d = UINT64_MAX;
    for (int l = 0; l < 4; ++l) {
        const uint32_t rgb = map[static_cast<std::size_t>(l)];
        const uint32_t m[3] = {(rgb >> 16 & 0xFF) * 257u, (rgb >> 8 & 0xFF) * 257u, (rgb & 0xFF) * 257u};
        uint64_t d = 0;
        for (int k = 0; k < 3; ++k) {
            const int64_t diff = static_cast<int64_t>(c[static_cast<std::size_t>(k)]) - m[k];
            d += static_cast<uint64_t>(diff * diff);
        }
        if (d < best_d) {
            best = l;
            best_d = d;
        }
    }
    return best;
}

// The levels that n distinct colours take (n from 1 to 4), lightest first:
// 4 colours levels 0 to 3; 3 colours levels 0, 1 or 2, and 3 (the middle one
// the level whose grey is nearer its own, grey_of_middle from 0 to 65535);
// 2 colours levels 0 and 3; 1 colour the level nearest its grey (given as
// grey_of_middle).
std::array<int, 4> rank_levels(int n, uint32_t grey_of_middle)
{
    switch (n) {
    case 1:
        return {vexa_nearest_level(grey_of_middle, 1, 65535), 0, 0, 0};
    case 2:
        return {0, 3, 0, 0};
    case 3: {
        // Level 1's grey is 43690, level 2's 21845: halfway 32767.5.
        return {0, grey_of_middle >= 32768 ? 1 : 2, 3, 0};
    }
    default:
        return {0, 1, 2, 3};
    }
}

}  // namespace

bool picture_same_sums(const picture_options& a, const picture_options& b)
{
    return a.width == b.width && a.height == b.height && a.fit == b.fit && a.orientation == b.orientation &&
           a.tall == b.tall && a.alpha == b.alpha && a.frame == b.frame &&
           a.levels == b.levels &&
           (a.levels != picture_levels::map || a.map == b.map);
}

uint32_t picture_backdrop(int alpha_level) { return VEXA_GREY[alpha_level & 3] * 257u; }

uint32_t picture_grey(const uint16_t* rgba, uint32_t backdrop)
{
    return grey_of(rgba[0], rgba[1], rgba[2], rgba[3], backdrop);
}

uint32_t picture_linear_of_grey(uint32_t grey) { return LINEAR_TABLE[grey]; }

std::array<uint32_t, 3> picture_over(const uint16_t* rgba, uint32_t backdrop)
{
    return {over(rgba[0], rgba[3], backdrop), over(rgba[1], rgba[3], backdrop), over(rgba[2], rgba[3], backdrop)};
}

picture_stored_light::picture_stored_light(const picture_stored_format& format, uint32_t backdrop)
    : format_(format), backdrop_(backdrop)
{
    const picture_stored_format& f = format_;
    const uint32_t unit = 65535u / ((1u << f.depth) - 1);  // exact at 1, 2, 4, 8 and 16 bits
    for (int k = 0; k < 3; ++k)
        key_[k] = f.key[k] * unit;
    if (f.colour == picture_colour::palette) {
        for (std::size_t i = 0; i < 256; ++i) {
            const uint8_t* e = f.palette[i];
            light_[i] = LINEAR_TABLE[grey_of(e[0] * 257u, e[1] * 257u, e[2] * 257u, e[3] * 257u, backdrop_)];
        }
    } else if (f.colour == picture_colour::grey && f.depth <= 8) {
        for (uint32_t v = 0; v < (1u << f.depth); ++v) {
            const uint32_t g = v * unit;
            light_[v] = LINEAR_TABLE[f.keyed && v == f.key[0] ? backdrop_ : g];
        }
    }
}

void picture_stored_light::convert(const uint8_t* row, uint32_t x0, uint32_t n, uint32_t* out) const
{
    const picture_stored_format& f = format_;
    const uint32_t end = x0 + n;
    if (f.colour == picture_colour::palette || (f.colour == picture_colour::grey && f.depth <= 8)) {
        if (f.depth == 8) {
            for (uint32_t x = x0; x < end; ++x)
                *out++ = light_[row[x]];
        } else {
            for (uint32_t x = x0; x < end; ++x)
                *out++ = light_[low_sample(row, x, f.depth)];
        }
    } else if (f.depth == 16) {
        light_of_samples(
            f, key_, backdrop_,
            [row](std::size_t i) { return static_cast<uint32_t>(row[2 * i]) << 8 | row[2 * i + 1]; }, x0, n, out);
    } else {  // 8 bits, each sample v standing for v * 257
        light_of_samples(f, key_, backdrop_, [row](std::size_t i) { return row[i] * 257u; }, x0, n, out);
    }
}

picture_run::picture_run(const picture_options& opt, uint32_t width, uint32_t height, bool may_reduce)
    : opt_(opt), geometry_(picture_turn_of(opt.orientation).transposed
                               ? picture_place(height, width, opt.width, opt.height, opt.fit, opt.tall ? 2 : 1)
                               : picture_place(width, height, opt.width, opt.height, opt.fit, opt.tall ? 2 : 1)),
      reduction_(may_reduce ? picture_reduction(geometry_) : 1),
      sampler_(geometry_, width, height, reduction_, channels_of(opt.levels), opt.orientation),
      // As many values as are taken at once: PIECE, or all the rows' pixels
      // where they are fewer.
      values_(static_cast<std::size_t>(
          std::min<uint64_t>(PIECE, static_cast<uint64_t>(sampler_.row_width()) * sampler_.rows()))),
      linear_(LINEAR_TABLE.data()), backdrop_(picture_backdrop(opt.alpha))
{
}

void picture_run::row(uint32_t y, const uint16_t* rgba) { pixels(y, 0, sampler_.row_width(), rgba); }

void picture_run::pixels(uint32_t y, uint32_t x, uint32_t n, const uint16_t* rgba)
{
    if (n <= PIECE) {
        piece(y, x, n, rgba);
        return;
    }
    for (uint32_t done = 0; done < n;) {
        const uint32_t k = std::min(n - done, PIECE);
        piece(y, x + done, k, rgba + 4 * static_cast<std::size_t>(done));
        done += k;
    }
}

void picture_run::rows(uint32_t y, uint32_t count, const uint16_t* rgba)
{
    const uint32_t width = sampler_.row_width();
    if (opt_.levels == picture_levels::rank || count * width > PIECE) {  // rank stops at its fifth colour
        for (uint32_t i = 0; i < count; ++i)
            pixels(y + i, 0, width, rgba + 4 * static_cast<std::size_t>(i) * width);
        return;
    }
    values_of(count * width, rgba);
    sampler_.add_rows(y, count, values_.data());
}

void picture_run::stored_rows(uint32_t y, uint32_t count, const uint8_t* rows, std::size_t row_bytes)
{
    const uint32_t width = sampler_.row_width();
    if (count > 1 && count * width <= PIECE) {  // narrow rows: one call for them all, as rows() takes them
        for (uint32_t i = 0; i < count; ++i)
            stored_->convert(rows + i * row_bytes, 0, width, values_.data() + static_cast<std::size_t>(i) * width);
        sampler_.add_rows(y, count, values_.data());
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* row = rows + i * row_bytes;
        for (uint32_t x = 0; x < width; x += PIECE) {
            const uint32_t n = std::min(width - x, PIECE);
            stored_->convert(row, x, n, values_.data());
            sampler_.add_pixels(y + i, x, n, values_.data());
        }
    }
}

void picture_run::stored_spaced(uint32_t y, uint32_t x0, uint32_t dx, uint32_t n, const uint8_t* row)
{
    for (uint32_t k = 0; k < n; k += PIECE) {
        const uint32_t m = std::min(n - k, PIECE);
        stored_->convert(row, k, m, values_.data());
        sampler_.add_spaced(y, x0, dx, k, m, n, values_.data());
    }
}

void picture_run::values_of(uint32_t n, const uint16_t* rgba)
{
    if (opt_.levels == picture_levels::grey) {
        for (uint32_t i = 0; i < n; ++i)
            values_[i] = linear_[picture_grey(rgba + 4 * static_cast<std::size_t>(i), backdrop_)];
    } else {  // map
        for (uint32_t i = 0; i < n; ++i)
            values_[i] = static_cast<uint32_t>(
                nearest_map_level(picture_over(rgba + 4 * static_cast<std::size_t>(i), backdrop_), opt_.map));
    }
}

void picture_run::piece(uint32_t y, uint32_t x, uint32_t n, const uint16_t* rgba)
{
    switch (opt_.levels) {
    case picture_levels::grey:
    case picture_levels::map:
        values_of(n, rgba);
        break;
    case picture_levels::rank:
        if (too_many_)
            return;
        for (uint32_t i = 0; i < n; ++i) {
            const uint64_t key = key_of(picture_over(rgba + 4 * static_cast<std::size_t>(i), backdrop_));
            const auto at = std::find(colours_.begin(), colours_.end(), key);
            if (at == colours_.end() && colours_.size() == 4) {
                too_many_ = true;
                return;
            }
            values_[i] = static_cast<uint32_t>(at - colours_.begin());
            if (at == colours_.end())
                colours_.push_back(key);
        }
        break;
    }
    sampler_.add_pixels(y, x, n, values_.data());
}

picture_status picture_run::finish_levels(const picture_options& opt, std::vector<uint8_t>* out) const
{
    if (too_many_)
        return picture_status::too_many_colours;
    const int cw = geometry_.x.count, ch = geometry_.y.count;
    const std::array<uint32_t, 4>& level_light = picture_level_light();

    // The light of each channel: a level map's slots stand for levels.
    std::array<uint64_t, 4> slot_light{};
    if (opt_.levels == picture_levels::map) {
        for (std::size_t s = 0; s < 4; ++s)
            slot_light[s] = level_light[s];
    } else if (opt_.levels == picture_levels::rank) {
        // Lightest first: by grey, then by the colour's value.
        std::vector<std::size_t> order(colours_.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const uint32_t ga = grey_of_key(colours_[a]), gb = grey_of_key(colours_[b]);
            return ga != gb ? ga > gb : colours_[a] > colours_[b];
        });
        const int n = static_cast<int>(order.size());
        const uint32_t middle = n == 0 ? 0 : grey_of_key(colours_[order[n == 3 ? 1 : 0]]);
        const std::array<int, 4> levels = rank_levels(std::max(n, 1), middle);
        for (std::size_t r = 0; r < order.size(); ++r)
            slot_light[order[r]] = level_light[static_cast<std::size_t>(levels[r])];
    }

    std::vector<uint32_t> light(static_cast<std::size_t>(cw) * static_cast<std::size_t>(ch));
    const uint64_t total = sampler_.total();
    for (int y = 0; y < ch; ++y) {
        for (int x = 0; x < cw; ++x) {
            uint32_t v;
            if (opt_.levels == picture_levels::grey) {
                v = sampler_.mean(x, y);
            } else {
                uint64_t sum = 0;
                for (int s = 0; s < 4; ++s)
                    sum += sampler_.sum(s, x, y) * slot_light[static_cast<std::size_t>(s)];
                v = static_cast<uint32_t>((sum + total / 2) / total);
            }
            light[static_cast<std::size_t>(y) * static_cast<std::size_t>(cw) + static_cast<std::size_t>(x)] = v;
        }
    }
    if (opt.normalise)
        picture_normalise(&light);
    picture_gamma(&light, opt.gamma_milli);
    const std::vector<uint8_t> levels =
        picture_dither_levels(light, cw, ch, geometry_.x.offset, geometry_.y.offset, opt.dither);

    // Every pixel the margins' level, then those that show the picture.
    const auto stored = [&opt](int level) { return static_cast<uint8_t>(opt.reverse ? 3 - level : level); };
    const int tw = opt_.width, th = opt_.height;
    out->assign(static_cast<std::size_t>(tw) * static_cast<std::size_t>(th), stored(opt.background & 3));
    const int x0 = std::max(0, geometry_.x.offset), x1 = std::min(tw, geometry_.x.offset + cw);
    const int y0 = std::max(0, geometry_.y.offset), y1 = std::min(th, geometry_.y.offset + ch);
    for (int y = y0; y < y1; ++y) {
        const uint8_t* shown = levels.data() + static_cast<std::size_t>(y - geometry_.y.offset) * static_cast<std::size_t>(cw);
        uint8_t* row = out->data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(tw);
        for (int x = x0; x < x1; ++x)
            row[x] = stored(shown[x - geometry_.x.offset]);
    }
    return picture_status::done;
}

picture_status picture_run::finish(const picture_options& opt, vexa_image* out) const
{
    std::vector<uint8_t> levels;
    if (const picture_status status = finish_levels(opt, &levels); status != picture_status::done)
        return status;
    vexa_image img = *out;
    img.size = -1;
    img.height = 0;
    img.width = 0;
    if (const vexa_size_row* row = vexa_size_of(opt.width, opt.height)) {
        img.size = row->size;
        img.height = row->height;
        img.width = row->width;
    }
    // Four pixels a byte, the leftmost in the low bits.
    if (img.size > 0) {
        for (int at = 0; at < img.size; ++at) {
            const uint8_t* p = levels.data() + 4 * static_cast<std::size_t>(at);
            img.pixels[at] = static_cast<uint8_t>(p[0] | p[1] << 2 | p[2] << 4 | p[3] << 6);
        }
    }
    *out = img;
    return picture_status::done;
}
