// Any picture known by its content, handed to its reader (picture_input.h).
#include "picture_input.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "exif_orientation.h"
#include "bmp_reader.h"
#include "decoded_rows.h"
#include "gif_reader.h"
#include "heif_reader.h"
#include "jpeg_reader.h"
#include "png_bridge.h"
#include "read_limits.h"
#include "webp_reader.h"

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

// A reader of a whole-file format (decoded_rows.h), its rows cut into
// pieces.
template <typename reader>
bool read_decoded(head_source& source, const char* name, const picture_rows& rows,
                  const std::function<bool(uint32_t, uint32_t, bool)>& size, read_result* r, reader read)
{
    decoded_rows decoded;
    decoded.frame = rows.frame;
    decoded.on_exif = rows.on_exif;
    uint32_t width = 0;
    decoded.on_size = [&](uint32_t w, uint32_t h) {
        width = w;
        return size(w, h, false);
    };
    decoded.on_row = [&](uint32_t y, const uint16_t* rgba) {
        for (uint32_t x = 0; x < width; x += PICTURE_PIECE)
            rows.on_pixels(y, x, std::min(PICTURE_PIECE, width - x), rgba + 4 * static_cast<std::size_t>(x));
    };
    return read(decoded_read_fn(std::ref(source)), name, decoded, r);
}

uint32_t be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

// An ISO BMFF file's brands (its ftyp box: the major brand, then the
// compatible ones), as far as the first n bytes hold them: HEIC or AVIF,
// or none.
std::optional<picture_format> heif_format_of(const uint8_t* head, std::size_t n)
{
    if (n < 12 || std::memcmp(head + 4, "ftyp", 4) != 0)
        return std::nullopt;
    const std::size_t box = std::min<std::size_t>(be32(head), n);
    static const char* const AVIF[] = {"avif", "avis"};
    static const char* const HEIC[] = {"heic", "heix", "heim", "heis", "hevc", "hevx"};
    static const char* const EITHER[] = {"mif1", "msf1"};
    bool either = false;
    bool heic = false;
    // The major brand at 8, then the compatible ones from 16 (12 is the
    // minor version).
    for (std::size_t at = 8; at + 4 <= box; at += at == 8 ? 8 : 4) {
        const uint8_t* brand = head + at;
        for (const char* b : AVIF)
            if (std::memcmp(brand, b, 4) == 0)
                return picture_format::avif;
        for (const char* b : HEIC)
            heic = heic || std::memcmp(brand, b, 4) == 0;
        for (const char* b : EITHER)
            either = either || std::memcmp(brand, b, 4) == 0;
    }
    if (heic || either)
        return picture_format::heic;
    return std::nullopt;
}

}  // namespace

const char* picture_format_name(picture_format format)
{
    switch (format) {
    case picture_format::png: return "png";
    case picture_format::jpeg: return "jpeg";
    case picture_format::gif: return "gif";
    case picture_format::webp: return "webp";
    case picture_format::bmp: return "bmp";
    case picture_format::heic: return "heic";
    case picture_format::avif: return "avif";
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
    if (n >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0))
        return picture_format::gif;
    if (n >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0)
        return picture_format::webp;
    // "BM" alone is too little: the bitmap header's size must be one of
    // those the format has (OS/2 and Windows, version 1 to 5).
    if (n >= 18 && head[0] == 'B' && head[1] == 'M') {
        const uint32_t header = uint32_t{head[14]} | uint32_t{head[15]} << 8 | uint32_t{head[16]} << 16 |
                                uint32_t{head[17]} << 24;
        for (uint32_t known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u})
            if (header == known)
                return picture_format::bmp;
    }
    return heif_format_of(head, n);
}

bool picture_read(const picture_read_fn& read, const char* name, const picture_rows& rows, read_result* r)
{
    read_result ignored;
    if (r == nullptr)
        r = &ignored;
    *r = read_result{};
    head_source source{read};
    // The first bytes, as many as the source gives up to PICTURE_HEAD.
    if (!decoded_read_up_to(read, name, source.head, PICTURE_HEAD, &source.head_n, r))
        return false;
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
    // PNG and JPEG have one frame; the other readers know their own.
    if ((*format == picture_format::png || *format == picture_format::jpeg) && rows.frame > 1) {
        *r = decoded_no_frame(name, 1, rows.frame);
        return false;
    }
    bool ok = false;
    switch (*format) {
    case picture_format::png: ok = read_png(source, name, rows, size, r); break;
    case picture_format::jpeg: ok = read_jpeg(source, name, rows, size, r); break;
    case picture_format::gif: ok = read_decoded(source, name, rows, size, r, gif_read_rows); break;
    case picture_format::webp: ok = read_decoded(source, name, rows, size, r, webp_read_rows); break;
    case picture_format::bmp: ok = read_decoded(source, name, rows, size, r, bmp_read_rows); break;
    case picture_format::heic:
    case picture_format::avif: {
        const heif_kind kind = *format == picture_format::avif ? heif_kind::avif : heif_kind::heic;
        const auto heif = [kind](const decoded_read_fn& read, const char* n, const decoded_rows& d, read_result* res) {
            return heif_read_rows(read, n, kind, d, res);
        };
        ok = read_decoded(source, name, rows, size, r, heif);
        break;
    }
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
    rows.frame = opt.frame;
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
