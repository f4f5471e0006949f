// Any picture known by its content, handed to its reader (picture_input.h).
#include "picture_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "exif_orientation.h"
#include "jpeg_reader.h"
#include "png_bridge.h"
#include "read_limits.h"

namespace {

// The source with its first bytes read already, to tell the format, handed
// on again before the rest.
struct head_source {
    const picture_read_fn& read;
    uint8_t head[PICTURE_HEAD] = {};
    std::size_t head_n = 0;
    std::size_t head_at = 0;

    int32_t operator()(uint8_t* buf, int32_t n)
    {
        int32_t done = 0;
        while (head_at < head_n && done < n)
            buf[done++] = head[head_at++];
        if (done == n)
            return done;
        const int32_t got = read(buf + done, n - done);
        if (got < 0)
            return done > 0 ? done : -1;
        return done + got;
    }
};

// The picture core's words for a PNG's stored samples.
picture_stored_format stored_format(const png_rows_format& f)
{
    picture_stored_format out;
    switch (f.colour) {
    case png_rows_colour::grey: out.colour = picture_colour::grey; break;
    case png_rows_colour::grey_alpha: out.colour = picture_colour::grey_alpha; break;
    case png_rows_colour::rgb: out.colour = picture_colour::rgb; break;
    case png_rows_colour::rgba: out.colour = picture_colour::rgba; break;
    case png_rows_colour::palette: out.colour = picture_colour::palette; break;
    }
    out.depth = f.depth;
    std::memcpy(out.palette, f.palette, sizeof out.palette);
    out.keyed = f.keyed;
    std::memcpy(out.key, f.key, sizeof out.key);
    return out;
}

bool read_png(head_source& source, const char* name, const picture_rows& rows,
              const std::function<bool(uint32_t, uint32_t, bool)>& size, read_result* r)
{
    png_bridge_rows png;
    png.on_exif = rows.on_exif;
    png.on_size = [&](uint32_t width, uint32_t height) { return size(width, height, false); };
    // Rows in pieces, so that a picture of any width costs a piece's worth
    // of memory.
    png.on_pixels = rows.on_pixels;
    png.on_rows = rows.on_rows;
    if (rows.on_stored) {
        png.on_format = [&](const png_rows_format& f) { rows.on_format(stored_format(f), f.row_bytes); };
        png.on_stored = rows.on_stored;
        png.on_spaced = rows.on_spaced;
    }
    return png_bridge_read_rows(std::ref(source), name, png, r);
}

bool read_jpeg(head_source& source, const char* name, const picture_rows& rows,
               const std::function<bool(uint32_t, uint32_t, bool)>& size, read_result* r)
{
    jpeg_rows jpeg;
    jpeg.on_exif = rows.on_exif;
    int reduction = 0;
    uint32_t width = 0;
    jpeg.on_size = [&](uint32_t w, uint32_t h) {
        if (!size(w, h, true))
            return 0;
        reduction = rows.on_size(w, h, true);
        width = reduction > 0 ? (w + static_cast<uint32_t>(reduction) - 1) / static_cast<uint32_t>(reduction) : 0;
        return reduction;
    };
    jpeg.on_row = [&](uint32_t y, const uint16_t* rgba) {
        for (uint32_t x = 0; x < width; x += PICTURE_PIECE)
            rows.on_pixels(y, x, std::min(PICTURE_PIECE, width - x), rgba + 4 * static_cast<std::size_t>(x));
    };
    return jpeg_read_rows(std::ref(source), name, jpeg, r);
}

}  // namespace

const char* picture_format_name(picture_format format)
{
    switch (format) {
    case picture_format::png: return "png";
    case picture_format::jpeg: return "jpeg";
    }
    return "";
}

std::optional<picture_format> picture_format_of(const uint8_t* head, std::size_t n)
{
    static const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n >= 8 && std::memcmp(head, PNG_SIGNATURE, 8) == 0)
        return picture_format::png;
    if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        return picture_format::jpeg;
    return std::nullopt;
}

bool picture_read(const picture_read_fn& read, const char* name, const picture_rows& rows, read_result* r)
{
    read_result ignored;
    if (r == nullptr)
        r = &ignored;
    *r = read_result{};
    head_source source{read};
    // The first bytes, as many as the source gives up to PICTURE_HEAD.
    while (source.head_n < PICTURE_HEAD) {
        errno = 0;
        const int32_t got = read(source.head + source.head_n, static_cast<int32_t>(PICTURE_HEAD - source.head_n));
        if (got < 0) {
            const int err = errno;
            *r = read_failed(read_status::cannot_read, name);
            r->err = err;
            return false;
        }
        if (got == 0)
            break;
        source.head_n += static_cast<std::size_t>(got);
    }
    if (source.head_n == 0) {
        *r = read_failed(read_status::empty, name);
        return false;
    }
    const std::optional<picture_format> format = picture_format_of(source.head, source.head_n);
    if (!format) {
        *r = read_failed(read_status::not_a_picture, name);
        return false;
    }

    // The size is known: refused when it cannot be read here, otherwise
    // handed on.  A refusal here is the result, not the reader's "stopped".
    read_result refused;
    const auto size = [&](uint32_t width, uint32_t height, bool may_reduce) {
        if (width == 0 || height == 0) {
            refused = read_failed(read_status::no_pixels, name);
            return false;
        }
        if (static_cast<uint64_t>(width) * height > READ_MAX_PIXELS) {
            refused = read_too_large(name, width, height, (std::to_string(READ_MAX_PIXELS) + " pixels").c_str());
            return false;
        }
        return may_reduce || rows.on_size(width, height, false) > 0;
    };
    bool ok = false;
    switch (*format) {
    case picture_format::png: ok = read_png(source, name, rows, size, r); break;
    case picture_format::jpeg: ok = read_jpeg(source, name, rows, size, r); break;
    }
    if (!ok && refused.status != read_status::ok)
        *r = refused;
    return ok;
}

bool picture_read_run(const picture_read_fn& read, const char* name, const picture_options& opt,
                      std::optional<picture_run>* run, read_result* r)
{
    return picture_read_run_sized(read, name, opt, nullptr, run, r);
}

bool picture_read_run_sized(const picture_read_fn& read, const char* name, const picture_options& opt,
                            const picture_size_for_fn& size_for, std::optional<picture_run>* run, read_result* r)
{
    picture_rows rows;
    // The orientation the picture's EXIF gives, where opt leaves it to the
    // picture; 1 where it has none.
    picture_options turned = opt;
    if (opt.orientation == 0) {
        turned.orientation = 1;
        rows.on_exif = [&](const uint8_t* data, std::size_t n) { turned.orientation = exif_orientation(data, n); };
    }
    rows.on_size = [&](uint32_t width, uint32_t height, bool may_reduce) {
        // The size chosen for the picture as shown, turned where its
        // orientation swaps the sides.
        picture_options sized = turned;
        if (size_for) {
            const bool swapped = turned.orientation >= 5;
            size_for(swapped ? height : width, swapped ? width : height, &sized);
        }
        run->emplace(sized, width, height, may_reduce);
        return (*run)->reduction();
    };
    rows.on_pixels = [&](uint32_t y, uint32_t x, uint32_t n, const uint16_t* rgba) { (*run)->pixels(y, x, n, rgba); };
    rows.on_rows = [&](uint32_t y, uint32_t count, const uint16_t* rgba) { (*run)->rows(y, count, rgba); };
    // The picture's greys: its rows as stored, taken straight to light, an
    // interlaced picture's passes into the sums as they come.
    std::size_t row_bytes = 0;
    if (opt.levels == picture_levels::grey) {
        rows.on_format = [&](const picture_stored_format& f, std::size_t bytes) {
            row_bytes = bytes;
            (*run)->stored_format(f);
        };
        rows.on_stored = [&](uint32_t y, uint32_t count, const uint8_t* stored) {
            (*run)->stored_rows(y, count, stored, row_bytes);
        };
        rows.on_spaced = [&](uint32_t y, uint32_t x0, uint32_t dx, uint32_t n, const uint8_t* stored) {
            (*run)->stored_spaced(y, x0, dx, n, stored);
        };
    }
    return picture_read(read, name, rows, r);
}
