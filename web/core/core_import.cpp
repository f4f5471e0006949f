// A picture decoded once and kept, and img2vexa's way from it onto a vexa
// image (converters/img2vexa.cpp reads the same way, a file at a time).
#include "core_import.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core_capture.h"
#include "core_options.h"
#include "decoded_rows.h"
#include "dos_out.h"
#include "exif_orientation.h"
#include "picture.h"
#include "picture_input.h"
#include "read_limits.h"
#include "read_result.h"

struct core_picture {
    picture_format format = picture_format::png;
    std::string name;
    std::vector<uint8_t> file;  // the bytes, for a JPEG read again at another reduction
    uint32_t width = 0, height = 0;
    bool reducible = false;    // its reader can hand the rows reduced (a JPEG)
    uint32_t frame = 1;        // of an animation, the frame whose rows these are
    int exif_orientation = 1;  // as its EXIF says (1: as stored, or no EXIF)
    // The rows as decoded: row_count rows of row_width pixels, R, G, B, A,
    // at the reduction (1 for a PNG).  While every sample is an 8-bit value
    // widened (v * 257) they are kept as the 8-bit values; from the first
    // that is not, as the 16-bit samples.
    int reduction = 1;
    uint32_t row_width = 0, row_count = 0;
    bool wide = false;
    std::vector<uint8_t> narrow_samples;
    std::vector<uint16_t> wide_samples;
    // Rows that would take more than kept_most bytes are not kept: every
    // import then reads the bytes again (and the PNG's are kept for it).
    bool kept = true;
    int decodes = 0;
    // Each kept pixel's linear light, row by row as the rows: made by the
    // first import that sums the picture's greys (picture_levels::grey),
    // while it fits in light_most bytes, so that an import of another size
    // or fit sums it and reads no pixel again.  None until then, past the
    // bound, and once the rows are read again (a JPEG at another reduction).
    // Not a vector: its rows are written once, with no zeros first.
    std::unique_ptr<uint32_t[]> light;
    int light_alpha = 0;  // the level whose grey the light's alpha is laid over (-alpha)
    // The pixels taken from the rows kept or from the file for an import
    // (into a run or the light): what the tests count to see the light used.
    uint64_t pixels_read = 0;
    // The runs of the last imports of other sums, all their rows in, the
    // latest first: an import whose options gather the same sums as one
    // (picture_same_sums) only finishes it again, so that an option change
    // of the tone, dither, margins or -r, or one back to a size and fit
    // just shown, costs the target's pixels and not the picture's.  Each
    // holds its target's sums, a few KB.
    std::vector<std::unique_ptr<picture_run>> runs;
};

namespace {

// The most memory the rows of one picture are kept in (the bound of a
// reader's own whole-picture buffers, read_limits.h): 8-bit RGBA of 67
// million pixels, unless the tests set another (core_set_kept_most).  A
// larger picture is read again for each import, as img2vexa reads it, in a
// few rows' memory.
uint64_t kept_most = READ_MAX_MEMORY;

// The most memory one picture's light is kept in (4 bytes a pixel): that
// of 67 million pixels, every picture whose 8-bit rows are kept, unless the
// tests set another (core_set_light_most).  The light of a larger one is
// not kept: an import of new sums takes its rows again.
uint64_t light_most = READ_MAX_MEMORY;

// The most runs kept with a picture: the sizes, fits and level maps of the
// last few imports.
constexpr std::size_t KEPT_RUNS = 8;

// Keeps n pixels of decoded samples.
void keep(core_picture* p, const uint16_t* rgba, std::size_t n)
{
    const std::size_t count = 4 * n;
    if (!p->wide) {
        std::size_t i = 0;
        while (i < count && rgba[i] % 257 == 0)
            ++i;
        if (i == count) {
            const std::size_t at = p->narrow_samples.size();
            p->narrow_samples.resize(at + count);
            for (std::size_t k = 0; k < count; ++k)
                p->narrow_samples[at + k] = static_cast<uint8_t>(rgba[k] / 257);
            return;
        }
        // The first sample of more than 8 bits: everything from here on
        // is kept wide, what came before widened again.
        p->wide = true;
        p->wide_samples.reserve(p->narrow_samples.size() + count);
        for (uint8_t v : p->narrow_samples)
            p->wide_samples.push_back(static_cast<uint16_t>(v * 257));
        std::vector<uint8_t>().swap(p->narrow_samples);
    }
    p->wide_samples.insert(p->wide_samples.end(), rgba, rgba + count);
}

// The reduction img2vexa reads a JPEG at for these options.
int reduction_for(const picture_options& opt, uint32_t width, uint32_t height)
{
    return picture_run(opt, width, height, true).reduction();
}

// Keeps n pixels of the rows, while the whole picture's fit in kept_most.
void keep_bounded(core_picture* p, const uint16_t* rgba, std::size_t n)
{
    if (!p->kept)
        return;
    const uint64_t samples = 4 * static_cast<uint64_t>(p->row_width) * p->row_count;
    keep(p, rgba, n);
    if (samples * (p->wide ? 2 : 1) > kept_most) {
        p->kept = false;
        std::vector<uint8_t>().swap(p->narrow_samples);
        std::vector<uint16_t>().swap(p->wide_samples);
    }
}

// Decodes the bytes, a JPEG at the given reduction (0: the one the default
// options take): the rows kept, or with run given, handed to it as they
// come, as img2vexa hands them on.  False after the reader's line.
bool decode(core_picture* p, int reduction, picture_run* run)
{
    p->narrow_samples.clear();
    p->wide_samples.clear();
    p->light.reset();
    p->wide = false;
    p->kept = run == nullptr;
    ++p->decodes;
    std::size_t at = 0;
    const auto source = [p, &at](uint8_t* buf, int32_t n) {
        const std::size_t take = std::min(static_cast<std::size_t>(n), p->file.size() - at);
        std::memcpy(buf, p->file.data() + at, take);
        at += take;
        return static_cast<int32_t>(take);
    };
    picture_rows rows;
    rows.frame = p->frame;
    rows.on_exif = [p](const uint8_t* data, std::size_t n) { p->exif_orientation = exif_orientation(data, n); };
    rows.on_size = [p, reduction](uint32_t width, uint32_t height, bool may_reduce) {
        p->width = width;
        p->height = height;
        p->reducible = may_reduce;
        picture_options shown;
        shown.orientation = p->exif_orientation;
        p->reduction = !may_reduce ? 1 : reduction != 0 ? reduction : reduction_for(shown, width, height);
        p->row_width = (width + static_cast<uint32_t>(p->reduction) - 1) / static_cast<uint32_t>(p->reduction);
        p->row_count = (height + static_cast<uint32_t>(p->reduction) - 1) / static_cast<uint32_t>(p->reduction);
        return p->reduction;
    };
    if (run != nullptr) {
        rows.on_pixels = [run](uint32_t y, uint32_t x, uint32_t n, const uint16_t* rgba) { run->pixels(y, x, n, rgba); };
        rows.on_rows = [run](uint32_t y, uint32_t count, const uint16_t* rgba) { run->rows(y, count, rgba); };
    } else {
        rows.on_pixels = [p](uint32_t, uint32_t, uint32_t n, const uint16_t* rgba) { keep_bounded(p, rgba, n); };
        rows.on_rows = [p](uint32_t, uint32_t count, const uint16_t* rgba) {
            keep_bounded(p, rgba, static_cast<std::size_t>(count) * p->row_width);
        };
    }
    read_result r;
    if (picture_read(source, p->name.c_str(), rows, &r))
        return true;
    core_capture_say(r);
    return false;
}

// The run made into img under opt (options of its sums), or refused with
// img2vexa's line.
bool finish(const core_picture* p, const picture_run& run, const picture_options& opt, vexa_image* img)
{
    if (run.finish(opt, img) == picture_status::too_many_colours) {
        core_capture_say(read_failed(read_status::too_many_colours, p->name.c_str()));
        return false;
    }
    return true;
}

// The rows kept into the run as light, each row's kept in p->light as it
// goes (once summed, in the cache still), where the picture's light fits in
// light_most bytes and in the memory there is.  False, with nothing done,
// where it does not.
bool feed_keeping_light(core_picture* p, picture_run& run)
{
    const uint64_t pixels = static_cast<uint64_t>(p->row_width) * p->row_count;
    if (4 * pixels > light_most)
        return false;
    try {
        p->light.reset(new uint32_t[static_cast<std::size_t>(pixels)]);
    } catch (const std::bad_alloc&) {
        return false;  // no room: the rows are summed as they are, as past the bound
    }
    p->pixels_read += pixels;
    p->light_alpha = run.options().alpha;
    const uint32_t backdrop = picture_backdrop(p->light_alpha);
    const std::size_t width = p->row_width;
    // 8-bit samples straight to light, as a decoder's stored rows go.
    picture_stored_format format;
    format.colour = picture_colour::rgba;
    const picture_stored_light stored(format, backdrop);
    for (uint32_t y = 0; y < p->row_count; ++y) {
        uint32_t* light = p->light.get() + width * y;
        if (p->wide) {
            const uint16_t* rgba = p->wide_samples.data() + 4 * width * y;
            for (std::size_t x = 0; x < width; ++x)
                light[x] = picture_linear_of_grey(picture_grey(rgba + 4 * x, backdrop));
        } else {
            stored.convert(p->narrow_samples.data() + 4 * width * y, 0, p->row_width, light);
        }
        run.light_rows(y, 1, light);
    }
    return true;
}

// The picture's rows into the run: its light or the rows kept, or read
// again.  False after the reader's line.
bool feed(core_picture* p, picture_run& run)
{
    if (p->kept && p->reducible && run.reduction() != p->reduction && !decode(p, run.reduction(), nullptr))
        return false;
    if (!p->kept) {  // too large to keep: read again into the run, as img2vexa reads it
        const bool read = decode(p, run.reduction(), &run);
        p->pixels_read += static_cast<uint64_t>(p->row_width) * p->row_count;
        return read;
    }
    const bool grey = run.options().levels == picture_levels::grey;
    // The light kept is that of one backdrop for alpha: another makes it
    // anew.
    if (grey && p->light && p->light_alpha == run.options().alpha) {
        run.light_rows(0, p->row_count, p->light.get());
        return true;
    }
    if (grey && feed_keeping_light(p, run))
        return true;
    p->pixels_read += static_cast<uint64_t>(p->row_width) * p->row_count;
    const std::size_t row_samples = 4 * static_cast<std::size_t>(p->row_width);
    if (!p->wide && grey) {
        // Kept narrow: straight from the 8-bit samples to light, as a
        // decoder's stored rows go, with no 16-bit copy of them.
        picture_stored_format format;
        format.colour = picture_colour::rgba;
        run.stored_format(format);
        for (uint32_t y = 0; y < p->row_count; ++y)
            run.stored_rows(y, 1, p->narrow_samples.data() + y * row_samples, row_samples);
        return true;
    }
    // The rows in the run's own pieces, widened to 16 bits where kept
    // narrow.
    std::vector<uint16_t> row(p->wide ? 0 : row_samples);
    for (uint32_t y = 0; y < p->row_count; ++y) {
        const std::size_t at = y * row_samples;
        if (p->wide) {
            run.row(y, p->wide_samples.data() + at);
        } else {
            for (std::size_t k = 0; k < row_samples; ++k)
                row[k] = static_cast<uint16_t>(p->narrow_samples[at + k] * 257);
            run.row(y, row.data());
        }
    }
    return true;
}

}  // namespace

void core_set_kept_most(uint64_t bytes) { kept_most = bytes; }
void core_set_light_most(uint64_t bytes) { light_most = bytes; }

core_picture* core_decode(const uint8_t* bytes, int n, const char* name)
{
    const std::optional<picture_format> format =
        n > 0 ? picture_format_of(bytes, std::min(static_cast<std::size_t>(n), PICTURE_HEAD)) : std::nullopt;
    if (!format) {  // the reader's words for it
        int at = 0;
        const auto source = [bytes, n, &at](uint8_t* buf, int32_t want) {
            const int32_t take = std::min(want, std::max(n - at, 0));
            std::memcpy(buf, bytes + at, static_cast<std::size_t>(take));
            at += take;
            return take;
        };
        read_result r;
        picture_read(source, name, picture_rows{}, &r);
        core_capture_say(r);
        return nullptr;
    }
    std::unique_ptr<core_picture> p(new core_picture);
    p->format = *format;
    p->name = name;
    p->file.assign(bytes, bytes + n);
    if (!decode(p.get(), 0, nullptr))
        return nullptr;
    // A PNG whose rows are kept is never read again.
    if (p->format == picture_format::png && p->kept)
        std::vector<uint8_t>().swap(p->file);
    return p.release();
}

void core_picture_free(core_picture* p) { delete p; }
uint32_t core_picture_width(const core_picture* p) { return p->width; }
uint32_t core_picture_height(const core_picture* p) { return p->height; }
picture_format core_picture_format(const core_picture* p) { return p->format; }
int core_picture_decodes(const core_picture* p) { return p->decodes; }
uint64_t core_picture_pixels_read(const core_picture* p) { return p->pixels_read; }

bool core_import(core_picture* p, const char* const* words, int count, vexa_image* img)
{
    picture_options opt;
    std::string message;
    if (!core_read_img2vexa_words(words, count, &opt, &message)) {
        core_capture_begin();
        plat_printf(PLAT_STDERR, "%s\n", message.c_str());
        return false;
    }
    if (opt.frame > 1 && (p->format == picture_format::png || p->format == picture_format::jpeg)) {
        // One frame, as the reader says without reading the rows (a PNG's
        // bytes are not kept).
        core_capture_say(decoded_no_frame(p->name.c_str(), 1, opt.frame));
        return false;
    }
    if (opt.frame != p->frame) {
        // Another frame of an animation: its rows read and kept in place of
        // the last one's, or, where the picture has no such frame, the
        // refusal said and the last one's read again.
        const uint32_t was = p->frame;
        p->frame = opt.frame;
        if (!decode(p, 0, nullptr)) {
            const std::string refused = core_capture_error_line();
            p->frame = was;
            decode(p, 0, nullptr);
            core_capture_begin();
            plat_printf(PLAT_STDERR, "%s\n", refused.c_str());
            return false;
        }
    }
    if (opt.orientation == 0)  // -orient:auto, the default
        opt.orientation = p->exif_orientation;
    auto& runs = p->runs;
    auto at = std::find_if(runs.begin(), runs.end(), [&](const auto& r) { return picture_same_sums(r->options(), opt); });
    if (at == runs.end()) {
        auto run = std::make_unique<picture_run>(opt, p->width, p->height, p->reducible);
        if (!feed(p, *run))
            return false;
        if (runs.size() == KEPT_RUNS)
            runs.pop_back();
        at = runs.insert(runs.end(), std::move(run));
    }
    std::rotate(runs.begin(), at, at + 1);  // the latest first
    return finish(p, *runs.front(), opt, img);
}

bool core_import_bytes(const uint8_t* bytes, int n, const char* name, vexa_image* img)
{
    core_picture* p = core_decode(bytes, n, name);
    if (p == nullptr)
        return false;
    const bool ok = core_import(p, nullptr, 0, img);
    core_picture_free(p);
    return ok;
}
