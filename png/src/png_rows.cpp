// The PNG row reader (png_rows.h): libpng's sequential reader, driven.
//
// libpng reads with no transformation at all, so that rows come out as the
// file stores them (whatever a gAMA, sRGB, iCCP or cHRM chunk says), their
// samples expanded to 16-bit RGBA here (png_samples.h).  It pulls its bytes
// through pull_bytes from the reader (png_reader.h), which has walked every
// byte of the file first and inflated the image data itself.
//
// Where a plain picture's stored row is short, libpng is shown its IDAT
// chunks as empty ones and the rows are unfiltered here (read_own_rows),
// each waiting for as much of the image data as libpng would have had.
// Otherwise libpng reads the rows from the view of the inflated rows.
//
// What the reader holds follows the image data that has come, never the
// header alone: the first row's data is inflated ahead (prime) before
// libpng makes its two buffers for rows of the stated width, the row's
// RGBA is made once that row is in (with on_pixels, a piece's), and an
// interlaced picture is read pass by pass without libpng's interlace
// handling, each pass kept as it comes (png_interlace.h) and the rows put
// together from them at the end; its passes may hold READ_MAX_MEMORY at
// most, which is checked before any of its data is read.  A sink that takes
// the passes as they come (on_spaced) is handed each row of a pass as it is
// read, and nothing of them is kept.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>

#include <png.h>

#include "png_reader.h"
#include "png_rows.h"
#include "read_limits.h"

using namespace png_detail;

namespace {

using header_fn = std::function<bool(png_uint_32 width, png_uint_32 height, int depth)>;
using row_fn = std::function<void(uint32_t y, const uint16_t* rgba)>;
using pixels_fn = std::function<void(uint32_t y, uint32_t x, uint32_t n, const uint16_t* rgba)>;
using rows_fn = std::function<void(uint32_t y, uint32_t count, const uint16_t* rgba)>;
using format_fn = std::function<void(const png_rows_format& format)>;
using stored_fn = std::function<void(uint32_t y, uint32_t count, const uint8_t* rows)>;
using spaced_fn = std::function<void(uint32_t y, uint32_t x0, uint32_t dx, uint32_t n, const uint8_t* row)>;
using exif_fn = std::function<void(const uint8_t* data, std::size_t n)>;

// Where a reading goes: the size, then each row whole (on_row) or in pieces
// (on_pixels, where it is set); and who reads the rows of a picture that is
// not interlaced.
struct row_sink {
    exif_fn on_exif;  // the eXIf chunk before the image data, before on_header
    header_fn on_header;
    row_fn on_row;
    pixels_fn on_pixels;
    rows_fn on_rows;  // narrow rows several at a time
    format_fn on_format;  // with on_stored: the rows as stored, in place of RGBA
    stored_fn on_stored;
    spaced_fn on_spaced;  // with on_stored: an interlaced picture's passes as they come
    png_rows_path path = png_rows_path::automatic;
};

void pull_bytes(png_structp png, png_bytep out, png_size_t n)
{
    if (!static_cast<reader*>(png_get_io_ptr(png))->pull(out, n))
        png_error(png, "");  // the reason is in the reader's fault
}

[[noreturn]] void on_png_error(png_structp png, png_const_charp message)
{
    auto* r = static_cast<reader*>(png_get_error_ptr(png));
    r->failed(r->memory.refused ? failure::no_memory : failure::damaged, message);
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}  // ancillary chunks' troubles do not matter here

// The steps that call libpng.  Its errors come back to their setjmp by a
// long jump; they hold nothing that needs destroying, so the jump skips
// nothing.
bool read_info(reader* r)
{
    if (setjmp(png_jmpbuf(r->png)) != 0)
        return false;
    png_read_info(r->png, r->info);
    return true;
}

// The rows gathered for on_rows handed on.
void hand_on_gathered(reader* r, const row_sink& out)
{
    if (r->gathered == 0)
        return;
    const uint32_t from = r->gathered_from, count = r->gathered;
    r->gathered = 0;
    const picture& pic = r->pic;
    const uint8_t* stored = r->gathered_stored.data();
    if (out.on_stored) {
        out.on_stored(from, count, stored);
        return;
    }
    if (pic.width * static_cast<std::size_t>(pic.channels * pic.depth) % 8 == 0) {
        expand_pixels(pic, stored, 0, count * pic.width, r->rgba.data());  // whole bytes: one row of them all
    } else {
        for (uint32_t i = 0; i < count; ++i)
            expand_pixels(pic, stored + i * pic.row_bytes, 0, pic.width,
                          r->rgba.data() + 4 * static_cast<std::size_t>(i) * pic.width);
    }
    out.on_rows(from, count, r->rgba.data());
}

// Whether row y's palette indices are all in the palette; false with the
// failure set at the first that is not.
inline bool in_palette(reader* r, uint32_t y, const uint8_t* stored)
{
    const picture& pic = r->pic;
    if (pic.colour != PNG_COLOR_TYPE_PALETTE)
        return true;
    const png_uint_32 bad = first_past_palette(pic, stored);
    if (bad < pic.width) {
        char what[96];
        std::snprintf(what, sizeof what, "pixel %lu,%lu is palette entry %u; its palette has %d entries",
                      static_cast<unsigned long>(bad), static_cast<unsigned long>(y),
                      static_cast<unsigned>(sample(stored, bad, pic.depth)), pic.entries);
        r->failed(failure::damaged, what);
        return false;
    }
    return true;
}

// Rows are gathered for on_rows or on_stored where it is set and they are
// narrow.
bool gathers(const reader* r, const row_sink& out)
{
    return (out.on_rows || out.on_stored) && r->pic.width <= PNG_ROWS_PIECE / 2;
}

// Where the next gathered row goes, as stored.
uint8_t* gathering_slot(reader* r, const row_sink& out)
{
    if (r->gathered_stored.empty()) {
        // As many rows as are handed on at once, or the picture's where
        // it has fewer.
        const std::size_t rows = std::min<std::size_t>(PNG_ROWS_PIECE / r->pic.width, r->pic.height);
        if (!out.on_stored)
            r->rgba.resize(4 * rows * r->pic.width);
        r->gathered_stored.resize(rows * r->pic.row_bytes);
    }
    return r->gathered_stored.data() + r->gathered * r->pic.row_bytes;
}

// Row y, stored in its slot, gathered with the rows before it, and handed
// on with them once the next would not fit.
void gathered_row(reader* r, uint32_t y, const row_sink& out)
{
    if (r->gathered++ == 0)
        r->gathered_from = y;
    if ((r->gathered + 1) * r->pic.width > PNG_ROWS_PIECE)
        hand_on_gathered(r, out);
}

// Row y of the picture, stored, handed on: whole, or in pieces of at most
// PNG_ROWS_PIECE pixels.  False at a palette index past the palette,
// before any of the row is handed on.
bool hand_on(reader* r, uint32_t y, const uint8_t* stored, const row_sink& out)
{
    const picture& pic = r->pic;
    if (!in_palette(r, y, stored))
        return false;
    if (gathers(r, out)) {
        std::memcpy(gathering_slot(r, out), stored, pic.row_bytes);
        gathered_row(r, y, out);
        return true;
    }
    if (out.on_stored) {
        out.on_stored(y, 1, stored);
        return true;
    }
    const png_uint_32 piece = out.on_pixels ? std::min<png_uint_32>(pic.width, PNG_ROWS_PIECE) : pic.width;
    if (r->rgba.empty())  // made once the first row is in
        r->rgba.resize(4 * static_cast<std::size_t>(piece));
    for (png_uint_32 x = 0; x < pic.width; x += piece) {
        const png_uint_32 n = std::min(piece, pic.width - x);
        expand_pixels(pic, stored, x, n, r->rgba.data());
        if (out.on_pixels)
            out.on_pixels(y, x, n, r->rgba.data());
        else if (out.on_row)
            out.on_row(y, r->rgba.data());
    }
    return true;
}

// After the rows, libpng reads the chunks that follow the image data.
bool read_end(reader* r)
{
    if (setjmp(png_jmpbuf(r->png)) != 0)
        return false;
    png_read_end(r->png, nullptr);
    return true;
}

// The rows of a plain picture unfiltered here from the image data inflated
// here, and handed on; then the IDAT chunk where the stream ended walked to
// its end and the rest of the file left to libpng.  The rows and the
// verdict are those of libpng's reading of them (read_image).
bool read_own_rows(reader* r, const row_sink* out)
{
    const picture& pic = r->pic;
    const std::size_t n = pic.row_bytes, stride = n + 1;
    const std::size_t bpp = std::max(1, pic.channels * pic.depth / 8);
    r->own_piece = png_get_compression_buffer_size(r->png);
    r->data.allow_output(stride + 2 * static_cast<std::size_t>(r->own_piece) + 64);
    r->prior.assign(n, 0);
    const bool gather = gathers(r, *out);
    // The rows that end by ready_end are known to be ready: those that end
    // within the reach last found, which has been inflated.
    uint64_t ready_end = 0, end = 0;
    for (png_uint_32 y = 0; y < pic.height; ++y) {
        end += stride;
        if (end > ready_end || y + 1 == pic.height) {
            if (!r->own_row_ready(y, stride))
                return false;
            ready_end = r->own_adler ? 0 : r->own_reach;
        }
        const uint8_t* in = r->data.output();
        if (in[0] > 4) {
            r->failed(failure::damaged, "bad adaptive filter value");  // libpng's words for it
            return false;
        }
        if (gather) {
            // Unfiltered into its place among the gathered rows, below the
            // row above where that is there too.
            uint8_t* row = gathering_slot(r, *out);
            unfilter(in[0], in + 1, r->gathered > 0 ? row - n : r->prior.data(), row, n, bpp);
            r->data.handed_on(stride);
            if (!in_palette(r, y, row))
                return false;
            if ((r->gathered + 2) * pic.width > PNG_ROWS_PIECE)
                std::memcpy(r->prior.data(), row, n);  // the last before they are handed on
            gathered_row(r, y, *out);
            continue;
        }
        unfilter(in[0], in + 1, r->prior.data(), r->stored.data(), n, bpp);
        r->data.handed_on(stride);
        if (!hand_on(r, y, r->stored.data(), *out))
            return false;
        r->prior.swap(r->stored);
    }
    while (!r->walk.between_chunks()) {
        if (!r->walk_on() || !r->data_sound())
            return false;
    }
    return read_end(r);
}

// An interlaced picture's passes handed on as libpng reads them, each row
// of a pass whole (on_spaced), none kept.  The first palette index past the
// palette in the picture's order of rows (y, then x) is told once all the
// passes are in, as when the rows are put together from the passes first:
// a fault in the image data comes first.
bool hand_on_passes(reader* r, const row_sink& out)
{
    const picture& pic = r->pic;
    uint8_t* stored = r->stored.data();
    const bool palette = pic.colour == PNG_COLOR_TYPE_PALETTE && pic.entries < (1 << pic.depth);
    uint64_t bad_at = UINT64_MAX;  // y * 2^32 + x of the first index past the palette
    uint32_t bad_entry = 0;
    for (int p = 0; p < 7; ++p) {
        const uint32_t n = pass_pixels(pic.width, PASS_X0[p], PASS_DX[p]);
        for (uint32_t i = 0; i < r->passes.rows(p); ++i) {
            png_read_row(r->png, stored, nullptr);
            const uint32_t y = PASS_Y0[p] + i * PASS_DY[p];
            for (uint32_t k = 0; palette && k < n; ++k) {
                const uint32_t entry = sample(stored, k, pic.depth);
                const uint64_t at = static_cast<uint64_t>(y) << 32 | (PASS_X0[p] + k * PASS_DX[p]);
                if (entry >= static_cast<uint32_t>(pic.entries) && at < bad_at)
                    bad_at = at, bad_entry = entry;
            }
            out.on_spaced(y, PASS_X0[p], PASS_DX[p], n, stored);
        }
    }
    if (bad_at != UINT64_MAX) {
        char what[96];
        std::snprintf(what, sizeof what, "pixel %lu,%lu is palette entry %u; its palette has %d entries",
                      static_cast<unsigned long>(bad_at & 0xFFFFFFFFu), static_cast<unsigned long>(bad_at >> 32),
                      bad_entry, pic.entries);
        r->failed(failure::damaged, what);
        return false;
    }
    png_read_end(r->png, nullptr);
    return true;
}

// The rows read and handed on; an interlaced picture's passes first.
bool read_image(reader* r, const row_sink* out)
{
    if (r->own_rows)
        return read_own_rows(r, out);
    if (setjmp(png_jmpbuf(r->png)) != 0)
        return false;
    const picture& pic = r->pic;
    uint8_t* stored = r->stored.data();
    if (pic.interlaced && out->on_spaced)
        return hand_on_passes(r, *out);
    if (pic.interlaced) {
        // Without libpng's own interlace handling: each pass's rows in
        // turn, at the start of a buffer of the picture's row.
        for (int p = 0; p < 7; ++p) {
            for (uint32_t i = 0; i < r->passes.rows(p); ++i) {
                png_read_row(r->png, stored, nullptr);
                r->passes.put(p, i, stored);
            }
        }
    }
    for (png_uint_32 y = 0; y < pic.height; ++y) {
        if (pic.interlaced)
            r->passes.picture_row(y, stored, pic.row_bytes);
        else
            png_read_row(r->png, stored, nullptr);
        if (!hand_on(r, y, stored, *out))
            return false;
    }
    png_read_end(r->png, nullptr);
    return true;
}

// The picture's layout and colour chunks, as libpng has read them.
picture layout(png_structp png, png_infop info)
{
    picture pic;
    int interlace = 0;
    png_get_IHDR(png, info, &pic.width, &pic.height, &pic.depth, &pic.colour, &interlace, nullptr, nullptr);
    pic.interlaced = interlace != PNG_INTERLACE_NONE;
    pic.channels = png_get_channels(png, info);
    pic.row_bytes = static_cast<std::size_t>((static_cast<uint64_t>(pic.width) * pic.channels * pic.depth + 7) / 8);
    png_colorp palette = nullptr;
    if (png_get_PLTE(png, info, &palette, &pic.entries) != 0)
        std::copy(palette, palette + std::min(pic.entries, 256), pic.palette);
    png_bytep alpha = nullptr;
    int alphas = 0;
    png_color_16p key = nullptr;
    if (png_get_tRNS(png, info, &alpha, &alphas, &key) != 0) {
        if (pic.colour == PNG_COLOR_TYPE_PALETTE && alpha != nullptr) {
            pic.alphas = std::min(alphas, 256);
            std::copy(alpha, alpha + pic.alphas, pic.alpha);
        } else if ((pic.colour == PNG_COLOR_TYPE_GRAY || pic.colour == PNG_COLOR_TYPE_RGB) && key != nullptr) {
            // A colour past the depth's samples is taken at the depth, as
            // libpng's own expansion takes it.
            const auto max = static_cast<png_uint_16>((1u << pic.depth) - 1);
            pic.keyed = true;
            pic.key = *key;
            pic.key.gray &= max, pic.key.red &= max, pic.key.green &= max, pic.key.blue &= max;
        }
    }
    return pic;
}

// What the stored samples are, for on_format.
png_rows_format format_of(const picture& pic)
{
    png_rows_format f;
    switch (pic.colour) {
    case PNG_COLOR_TYPE_GRAY: f.colour = png_rows_colour::grey; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: f.colour = png_rows_colour::grey_alpha; break;
    case PNG_COLOR_TYPE_RGB: f.colour = png_rows_colour::rgb; break;
    case PNG_COLOR_TYPE_PALETTE: f.colour = png_rows_colour::palette; break;
    default: f.colour = png_rows_colour::rgba; break;
    }
    f.depth = pic.depth;
    f.width = pic.width;
    f.row_bytes = pic.row_bytes;
    f.entries = std::min(pic.entries, 256);
    for (int i = 0; i < 256; ++i) {
        const png_color& c = pic.palette[i];
        f.palette[i][0] = c.red, f.palette[i][1] = c.green, f.palette[i][2] = c.blue;
        f.palette[i][3] = i < pic.alphas ? pic.alpha[i] : 255;
    }
    f.keyed = pic.keyed;
    if (pic.colour == PNG_COLOR_TYPE_GRAY)
        f.key[0] = pic.key.gray;
    else
        f.key[0] = pic.key.red, f.key[1] = pic.key.green, f.key[2] = pic.key.blue;
    return f;
}

bool read_png(reader& r, const row_sink& out)
{
    if (!r.signature())
        return false;
    r.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &r, on_png_error, on_png_warning, &r.memory, png_take,
                                     png_give);
    if (r.png != nullptr)
        r.info = png_create_info_struct(r.png);
    if (r.png == nullptr || r.info == nullptr) {
        r.failed(failure::no_memory);
        return false;
    }
    png_set_read_fn(r.png, &r, pull_bytes);
    png_set_sig_bytes(r.png, 8);
    png_set_user_limits(r.png, 0x7FFFFFFF, 0x7FFFFFFF);  // any size a PNG can state: the caller decides
    // Every checksum has been walked before libpng sees its chunk, and the
    // view's IDAT chunks have none.
    png_set_crc_action(r.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    // The view's Adler-32 is the rows' own, checked here: libpng's zlib
    // need not sum them again.
    png_set_option(r.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    if (!read_info(&r))
        return false;

    // libpng has read every chunk before the first IDAT by now: an eXIf
    // among them is the picture's (one after the image data is not).
    png_bytep exif = nullptr;
    png_uint_32 exif_bytes = 0;
    if (out.on_exif && png_get_eXIf_1(r.png, r.info, &exif_bytes, &exif) != 0 && exif != nullptr && exif_bytes > 0)
        out.on_exif(exif, exif_bytes);
    r.pic = layout(r.png, r.info);
    const picture& pic = r.pic;
    if (!out.on_header(pic.width, pic.height, pic.depth)) {
        r.failed(failure::stopped);
        return false;
    }
    if (out.on_stored && out.on_format)
        out.on_format(format_of(pic));
    // Nothing is made for the rows from the header alone: an interlaced
    // picture's passes are held whole, within READ_MAX_MEMORY, as they
    // come (none where they are handed on as they come, on_spaced), and the
    // rest waits for the first row's data.
    if (pic.interlaced) {
        r.passes.begin(pic.width, pic.height, static_cast<unsigned>(pic.channels * pic.depth));
        if (!out.on_spaced && r.passes.bytes() > READ_MAX_MEMORY) {
            r.failed(failure::too_much_memory);
            return false;
        }
    }
    if (static_cast<uint64_t>(pic.row_bytes) > PNG_SIZE_MAX / 4)
        throw std::bad_alloc();
    if ((r.view.active() || r.own_rows) && !r.prime(std::min<uint64_t>(r.data.need(), pic.row_bytes + 1)))
        return false;
    r.stored.assign(pic.row_bytes, 0);
    return read_image(&r, &out);
}

// Reads into out; false with *result saying why.
bool read_rows(const png_rows_read_fn& read, const char* name, const row_sink& out, read_result* result)
{
    fault fail;
    std::exception_ptr thrown;
    bool ok = false;
    try {
        reader r(read);
        r.path = out.path;
        ok = read_png(r, out);
        hand_on_gathered(&r, out);  // the rows before a fault as well
        if (!ok && (r.fail.kind == failure::damaged || r.fail.kind == failure::no_memory))
            r.walk_the_rest();
        fail = r.fail;
        thrown = r.thrown;
    } catch (const std::bad_alloc&) {
        fail.set(failure::no_memory);
    }
    if (thrown)
        std::rethrow_exception(thrown);
    put_result(ok ? fault{} : fail, name, result);
    return ok;
}

// The signature, then every chunk up to IEND whole and with its checksum.
bool chunks_whole(const uint8_t* data, std::size_t n, const char* name, read_result* result)
{
    fault fail;
    if (n < 8 || png_sig_cmp(data, 0, 8) != 0) {
        fail.set(failure::not_png);
    } else {
        chunk_walk walk;
        switch (walk.feed(data + 8, n - 8, nullptr)) {
        case chunk_walk::ENDED: put_result(fault{}, name, result); return true;
        case chunk_walk::GOING: fail.set(failure::truncated); break;
        case chunk_walk::NO_NAME: fail.set(failure::no_name); break;
        case chunk_walk::BAD_CHECKSUM: fail.set(failure::bad_checksum, walk.type()); break;
        }
    }
    put_result(fail, name, result);
    return false;
}

}  // namespace

bool png_rows_read(const png_rows_read_fn& read, const char* name, const png_rows_sink& rows, read_result* result)
{
    row_sink out;
    out.on_exif = rows.on_exif;
    out.on_header = [&rows](png_uint_32 width, png_uint_32 height, int) {
        return !rows.on_size || rows.on_size(width, height);
    };
    out.on_row = rows.on_row;
    out.on_pixels = rows.on_pixels;
    out.on_rows = rows.on_rows;
    out.on_format = rows.on_format;
    out.on_stored = rows.on_stored;
    out.on_spaced = rows.on_stored ? rows.on_spaced : nullptr;
    out.path = rows.path;
    return read_rows(read, name, out, result);
}

bool png_rows_whole(const uint8_t* data, std::size_t n, const char* name, read_result* result)
{
    return chunks_whole(data, n, name, result);
}
