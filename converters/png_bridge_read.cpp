// PNG to vexa image, and the row reader beneath it.
//
// One reader serves both: libpng's sequential reader with no transformation
// at all, so that rows come out as the file stores them (whatever a gAMA,
// sRGB, iCCP or cHRM chunk says), their samples expanded to 16-bit RGBA
// here.  libpng pulls its bytes through pull_bytes, and every byte it gets
// has been walked first (chunk_walk): each chunk whole, named and with its
// checksum, so that a file cut short and a bad checksum are told apart from
// other damage.  The image data is inflated once more on its way through
// (image_data_check), which stops the file as soon as its stream holds more
// than the picture's rows take: libpng, left to itself, would inflate all of
// a stream that goes on past its rows, but it never gets those bytes, and
// the check itself goes at most a scratch block (16 kB) past the rows.  The
// second inflate is the price of that (a third of the reading time of a
// large picture).  After damage the rest of the file is still walked, so
// that a cut or a bad checksum further on is what is reported, as when the
// whole file is walked before it is decoded.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include <png.h>
#include <zlib.h>

#include "dos_out.h"
#include "png_bridge.h"
#include "vexa_levels.h"

namespace {

uint32_t be32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

bool is_letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// --- memory ---------------------------------------------------------------

// libpng's and zlib's blocks come from the C++ allocator, as the reader's
// own do; a refusal is noted, so that the error libpng raises for it is
// reported as what it is.
struct memory_note {
    bool refused = false;
};

void* take_memory(memory_note* note, std::size_t n)
{
    void* p = ::operator new(n == 0 ? 1 : n, std::nothrow);
    if (p == nullptr)
        note->refused = true;
    return p;
}

png_voidp png_take(png_structp png, png_alloc_size_t n)
{
    return take_memory(static_cast<memory_note*>(png_get_mem_ptr(png)), n);
}

void png_give(png_structp, png_voidp p) { ::operator delete(p); }

voidpf zlib_take(voidpf note, uInt items, uInt size)
{
    if (size != 0 && items > static_cast<std::size_t>(-1) / size)
        return Z_NULL;
    return take_memory(static_cast<memory_note*>(note), static_cast<std::size_t>(items) * size);
}

void zlib_give(voidpf, voidpf p) { ::operator delete(p); }

// --- the image data -------------------------------------------------------

// The image data's zlib stream inflated as it passes, into a scratch block,
// and counted: more than need bytes (the rows' filter bytes and samples) is
// damage, found within a scratch block of the limit.  What follows the
// stream's end is passed over, as libpng passes over it.
class image_data_check {
public:
    explicit image_data_check(memory_note* note) : note_(note) {}
    ~image_data_check()
    {
        if (started_)
            inflateEnd(&zs_);
    }
    image_data_check(const image_data_check&) = delete;
    image_data_check& operator=(const image_data_check&) = delete;

    // Starts the count; false when zlib has no memory for it.
    bool start(uint64_t need)
    {
        need_ = need;
        zs_.zalloc = zlib_take;
        zs_.zfree = zlib_give;
        zs_.opaque = note_;
        // 0: the window the stream's header asks for, as libpng takes it.
        started_ = inflateInit2(&zs_, 0) == Z_OK;
        return started_;
    }
    bool started() const { return started_; }

    void take(const uint8_t* p, std::size_t n)
    {
        if (!started_ || ended_ || failure_ != nullptr)
            return;
        zs_.next_in = const_cast<Bytef*>(p);
        zs_.avail_in = static_cast<uInt>(n);  // a chunk's data at most: below 2^31
        for (;;) {
            zs_.next_out = scratch_;
            zs_.avail_out = sizeof scratch_;
            const int ret = inflate(&zs_, Z_NO_FLUSH);
            inflated_ += sizeof scratch_ - zs_.avail_out;
            if (inflated_ > need_) {
                failure_ = TOO_MUCH;
                return;
            }
            if (ret == Z_STREAM_END) {
                ended_ = true;
                return;
            }
            if (ret == Z_BUF_ERROR)
                return;  // all taken: the stream goes on in the next bytes
            if (ret != Z_OK) {
                failure_ = ret == Z_MEM_ERROR ? NO_MEMORY : zs_.msg != nullptr ? zs_.msg : "cannot be inflated";
                return;
            }
            if (zs_.avail_in == 0 && zs_.avail_out != 0)
                return;
        }
    }

    // Null while the stream is sound; TOO_MUCH, NO_MEMORY or zlib's reason.
    const char* failure() const { return failure_; }

    static constexpr const char* TOO_MUCH = "more image data than its rows take";
    static constexpr const char* NO_MEMORY = "no memory to inflate its image data";

private:
    memory_note* note_;
    z_stream zs_{};
    bool started_ = false;
    bool ended_ = false;
    uint64_t need_ = 0;
    uint64_t inflated_ = 0;
    const char* failure_ = nullptr;
    uint8_t scratch_[16384];
};

// The bytes of image data, filter bytes included, that the rows of a
// picture take (an interlaced one's seven passes, each row of a pass with
// its filter byte).
uint64_t image_data_bytes(uint32_t width, uint32_t height, unsigned bits_per_pixel, bool interlaced)
{
    auto bytes = [bits_per_pixel](uint64_t w, uint64_t h) -> uint64_t {
        const uint64_t row = 1 + (w * bits_per_pixel + 7) / 8;  // w below 2^31: no overflow
        if (w == 0 || h == 0)
            return 0;
        return row > UINT64_MAX / 8 / h ? UINT64_MAX / 8 : h * row;  // past any memory: no need to be exact
    };
    if (!interlaced)
        return bytes(width, height);
    static const uint8_t x0[7] = {0, 4, 0, 2, 0, 1, 0}, dx[7] = {8, 8, 4, 4, 2, 2, 1};
    static const uint8_t y0[7] = {0, 0, 4, 0, 2, 0, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
    uint64_t total = 0;
    for (int pass = 0; pass < 7; ++pass) {
        const uint64_t w = width > x0[pass] ? (width - x0[pass] + dx[pass] - 1) / dx[pass] : 0;
        const uint64_t h = height > y0[pass] ? (height - y0[pass] + dy[pass] - 1) / dy[pass] : 0;
        total += bytes(w, h);
    }
    return total;
}

// --- the chunks -----------------------------------------------------------

// The walk of a PNG's chunks after its signature, fed its bytes in pieces
// of any size: every chunk up to IEND must have a name (four letters, and a
// length below 2^31) and its checksum; what follows IEND is not looked at.
// A chunk without a name counts as one only where the four bytes of a
// checksum could follow its header; before that it is a file cut short.
class chunk_walk {
public:
    enum result { GOING, ENDED, NO_NAME, BAD_CHECKSUM };

    // Walks the n bytes, the contents of IDAT chunks through data as well
    // (when it is not null): GOING while the file must go on, ENDED once
    // IEND is whole, or the problem, at the first byte that shows it.
    result feed(const uint8_t* p, std::size_t n, image_data_check* data)
    {
        while (n > 0) {
            std::size_t take = 0;
            switch (stage_) {
            case stage::done:
                return ENDED;
            case stage::header:
                take = std::min(n, 8 - have_);
                std::memcpy(part_ + have_, p, take);
                have_ += take;
                if (have_ == 8) {
                    have_ = 0;
                    left_ = be32(part_);
                    std::memcpy(type_, part_ + 4, 4);
                    if (left_ > 0x7FFFFFFFu || !is_letter(type_[0]) || !is_letter(type_[1]) || !is_letter(type_[2]) ||
                        !is_letter(type_[3])) {
                        stage_ = stage::nameless;
                    } else {
                        crc_ = crc32(0, part_ + 4, 4);
                        image_data_ = std::memcmp(type_, "IDAT", 4) == 0;
                        stage_ = left_ == 0 ? stage::checksum : stage::data;
                    }
                }
                break;
            case stage::nameless:
                take = std::min(n, 4 - have_);
                have_ += take;
                if (have_ == 4)
                    return NO_NAME;
                break;
            case stage::data:
                take = std::min<std::size_t>(n, left_);
                crc_ = crc32(crc_, p, static_cast<uInt>(take));
                if (image_data_ && data != nullptr)
                    data->take(p, take);
                left_ -= static_cast<uint32_t>(take);
                if (left_ == 0)
                    stage_ = stage::checksum;
                break;
            case stage::checksum:
                take = std::min(n, 4 - have_);
                std::memcpy(part_ + have_, p, take);
                have_ += take;
                if (have_ == 4) {
                    have_ = 0;
                    if (be32(part_) != crc_)
                        return BAD_CHECKSUM;
                    if (std::memcmp(type_, "IEND", 4) == 0) {
                        stage_ = stage::done;
                        return ENDED;
                    }
                    stage_ = stage::header;
                }
                break;
            }
            p += take;
            n -= take;
        }
        return stage_ == stage::done ? ENDED : GOING;
    }

    // The name of the chunk being walked (with a bad checksum, its own).
    const char* type() const { return type_; }
    bool done() const { return stage_ == stage::done; }

private:
    enum class stage { header, nameless, data, checksum, done };
    stage stage_ = stage::header;
    std::size_t have_ = 0;  // bytes of the header, the nameless checksum or the checksum so far
    uint8_t part_[8] = {};
    char type_[5] = {};
    uint32_t left_ = 0;  // bytes of data still to come
    uLong crc_ = 0;
    bool image_data_ = false;
};

// --- what went wrong ------------------------------------------------------

enum class failure { none, not_png, truncated, no_name, bad_checksum, damaged, read_error, no_memory, stopped, thrown };

struct fault {
    failure kind = failure::none;
    char text[160] = {};  // the damage, or the chunk of a bad checksum

    void set(failure k, const char* what = "")
    {
        kind = k;
        std::snprintf(text, sizeof text, "%s", what);
    }
};

void report(const char* name, const fault& f)
{
    switch (f.kind) {
    case failure::not_png: plat_printf(PLAT_STDERR, "%s is not a PNG\n", name); break;
    case failure::truncated: plat_printf(PLAT_STDERR, "%s is a truncated PNG\n", name); break;
    case failure::no_name: plat_printf(PLAT_STDERR, "%s is a damaged PNG: a chunk without a name\n", name); break;
    case failure::bad_checksum:
        plat_printf(PLAT_STDERR, "%s has a bad checksum in its %.4s chunk\n", name, f.text);
        break;
    case failure::damaged: plat_printf(PLAT_STDERR, "%s is a damaged PNG: %s\n", name, f.text); break;
    case failure::read_error: plat_printf(PLAT_STDERR, "cannot read %s\n", name); break;
    case failure::no_memory: plat_printf(PLAT_STDERR, "out of memory reading %s\n", name); break;
    case failure::none:
    case failure::stopped:
    case failure::thrown: break;
    }
}

// --- the samples ----------------------------------------------------------

// A picture's layout, and the chunks that give its samples their colour.
struct picture {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, channels = 0;
    bool interlaced = false;
    std::size_t row_bytes = 0;  // a stored row, without its filter byte
    png_color palette[256] = {};
    int entries = 0;  // PLTE's
    uint8_t alpha[256] = {};
    int alphas = 0;            // tRNS of a palette: the first entries' alpha
    bool keyed = false;        // tRNS of grey or RGB: the one colour that is transparent
    png_color_16 key{};
};

// The i-th sample of a stored row, at the picture's depth.
uint32_t sample(const uint8_t* row, std::size_t i, int depth)
{
    if (depth == 16)
        return static_cast<uint32_t>(row[2 * i]) << 8 | row[2 * i + 1];
    if (depth == 8)
        return row[i];
    const std::size_t bit = i * static_cast<std::size_t>(depth);
    return (row[bit / 8] >> (8 - depth - static_cast<int>(bit % 8))) & ((1u << depth) - 1);
}

// A stored row as RGBA at 16 bits; false at a palette index past the
// palette's end, with its pixel in *bad_x.
bool expand_row(const picture& pic, const uint8_t* row, uint16_t* out, png_uint_32* bad_x)
{
    const uint32_t unit = 65535u / ((1u << pic.depth) - 1);  // exact at 1, 2, 4, 8 and 16 bits
    for (png_uint_32 x = 0; x < pic.width; ++x, out += 4) {
        const std::size_t i = static_cast<std::size_t>(x) * static_cast<std::size_t>(pic.channels);
        uint32_t r, g, b, a = 65535;
        switch (pic.colour) {
        case PNG_COLOR_TYPE_PALETTE: {
            const uint32_t entry = sample(row, i, pic.depth);
            if (entry >= static_cast<uint32_t>(pic.entries)) {
                *bad_x = x;
                return false;
            }
            r = pic.palette[entry].red * 257u;
            g = pic.palette[entry].green * 257u;
            b = pic.palette[entry].blue * 257u;
            if (entry < static_cast<uint32_t>(pic.alphas))
                a = pic.alpha[entry] * 257u;
            break;
        }
        case PNG_COLOR_TYPE_GRAY: {
            const uint32_t v = sample(row, i, pic.depth);
            r = g = b = v * unit;
            if (pic.keyed && v == pic.key.gray)
                a = 0;
            break;
        }
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            r = g = b = sample(row, i, pic.depth) * unit;
            a = sample(row, i + 1, pic.depth) * unit;
            break;
        case PNG_COLOR_TYPE_RGB: {
            const uint32_t vr = sample(row, i, pic.depth), vg = sample(row, i + 1, pic.depth),
                           vb = sample(row, i + 2, pic.depth);
            r = vr * unit, g = vg * unit, b = vb * unit;
            if (pic.keyed && vr == pic.key.red && vg == pic.key.green && vb == pic.key.blue)
                a = 0;
            break;
        }
        default:  // PNG_COLOR_TYPE_RGB_ALPHA
            r = sample(row, i, pic.depth) * unit;
            g = sample(row, i + 1, pic.depth) * unit;
            b = sample(row, i + 2, pic.depth) * unit;
            a = sample(row, i + 3, pic.depth) * unit;
            break;
        }
        out[0] = static_cast<uint16_t>(r);
        out[1] = static_cast<uint16_t>(g);
        out[2] = static_cast<uint16_t>(b);
        out[3] = static_cast<uint16_t>(a);
    }
    return true;
}

// --- the reader -----------------------------------------------------------

using header_fn = std::function<bool(png_uint_32 width, png_uint_32 height, int depth)>;
using row_fn = std::function<void(uint32_t y, const uint16_t* rgba)>;

constexpr int32_t INPUT_BLOCK = 1 << 16;

struct reader {
    reader(const png_bridge_read_fn& source) : read(source), data(&memory) {}
    ~reader()
    {
        if (png != nullptr)
            png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
    reader(const reader&) = delete;
    reader& operator=(const reader&) = delete;

    const png_bridge_read_fn& read;
    std::vector<uint8_t> input = std::vector<uint8_t>(INPUT_BLOCK);
    std::size_t at = 0, end = 0;  // the unread part of input
    bool source_ended = false;
    memory_note memory;
    chunk_walk walk;
    image_data_check data;
    fault fail;
    std::exception_ptr thrown;
    png_structp png = nullptr;
    png_infop info = nullptr;
    picture pic;
    std::vector<uint8_t> stored;    // a stored row, or an interlaced picture's every row
    std::vector<png_bytep> rows;    // an interlaced picture's rows in stored
    std::vector<uint16_t> rgba;     // a row as it is handed on

    // The first problem is the one told (the walk after damage excepted).
    void failed(failure kind, const char* what = "")
    {
        if (fail.kind == failure::none)
            fail.set(kind, what);
    }

    // More bytes into input: false at the source's end or a read error (end
    // noted, or the failure set).  Never throws: it runs under libpng.
    bool refill()
    {
        if (source_ended)
            return false;
        int32_t got;
        try {
            got = read(input.data(), INPUT_BLOCK);
        } catch (...) {
            thrown = std::current_exception();
            failed(failure::thrown);
            return false;
        }
        if (got < 0 || got > INPUT_BLOCK) {
            failed(failure::read_error);
            return false;
        }
        if (got == 0) {
            source_ended = true;
            return false;
        }
        at = 0;
        end = static_cast<std::size_t>(got);
        return true;
    }

    // The eight bytes of the signature.
    bool signature()
    {
        uint8_t sig[8];
        for (std::size_t have = 0; have < 8;) {
            if (at == end && !refill()) {
                failed(failure::not_png);
                return false;
            }
            const std::size_t k = std::min(8 - have, end - at);
            std::memcpy(sig + have, input.data() + at, k);
            at += k;
            have += k;
        }
        if (png_sig_cmp(sig, 0, 8) != 0) {
            failed(failure::not_png);
            return false;
        }
        return true;
    }

    // The walk's verdict on bytes about to be handed on.
    bool walked(const uint8_t* p, std::size_t n, image_data_check* check)
    {
        switch (walk.feed(p, n, check)) {
        case chunk_walk::NO_NAME: failed(failure::no_name); return false;
        case chunk_walk::BAD_CHECKSUM: failed(failure::bad_checksum, walk.type()); return false;
        case chunk_walk::GOING:
        case chunk_walk::ENDED: break;
        }
        if (check != nullptr && check->failure() != nullptr) {
            char what[96];
            if (check->failure() == image_data_check::TOO_MUCH)
                std::snprintf(what, sizeof what, "image data beyond its %lu rows", static_cast<unsigned long>(pic.height));
            else
                std::snprintf(what, sizeof what, "IDAT: %s", check->failure());
            failed(check->failure() == image_data_check::NO_MEMORY ? failure::no_memory : failure::damaged, what);
            return false;
        }
        return true;
    }

    // n bytes for libpng, walked.
    bool pull(uint8_t* out, std::size_t n)
    {
        while (n > 0) {
            if (at == end && !refill()) {
                failed(failure::truncated);
                return false;
            }
            const std::size_t k = std::min(n, end - at);
            const uint8_t* p = input.data() + at;
            at += k;
            if (!walked(p, k, data.started() ? &data : nullptr))
                return false;
            std::memcpy(out, p, k);
            out += k;
            n -= k;
        }
        return true;
    }

    // After damage, the rest of the file walked to IEND: a cut or a bad
    // checksum there is told in its place.
    void walk_the_rest()
    {
        while (!walk.done()) {
            if (at == end && !refill()) {
                if (source_ended)
                    fail.set(failure::truncated);
                else if (!thrown)
                    fail.set(failure::read_error);
                return;
            }
            const std::size_t k = end - at;
            const uint8_t* p = input.data() + at;
            at = end;
            const chunk_walk::result result = walk.feed(p, k, nullptr);
            if (result == chunk_walk::ENDED)
                return;
            if (result == chunk_walk::NO_NAME)
                fail.set(failure::no_name);
            if (result == chunk_walk::BAD_CHECKSUM)
                fail.set(failure::bad_checksum, walk.type());
            if (result != chunk_walk::GOING)
                return;
        }
    }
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

bool read_image(reader* r, const row_fn* on_row)
{
    if (setjmp(png_jmpbuf(r->png)) != 0)
        return false;
    const picture& pic = r->pic;
    if (pic.interlaced)
        png_read_image(r->png, r->rows.data());  // all seven passes, each into its pixels of every row
    for (png_uint_32 y = 0; y < pic.height; ++y) {
        uint8_t* stored = pic.interlaced ? r->rows[y] : r->stored.data();
        if (!pic.interlaced)
            png_read_row(r->png, stored, nullptr);
        png_uint_32 x = 0;
        if (!expand_row(pic, stored, r->rgba.data(), &x)) {
            char what[96];
            std::snprintf(what, sizeof what, "pixel %lu,%lu is palette entry %u; its palette has %d entries",
                          static_cast<unsigned long>(x), static_cast<unsigned long>(y),
                          static_cast<unsigned>(sample(stored, x, pic.depth)), pic.entries);
            r->failed(failure::damaged, what);
            return false;
        }
        (*on_row)(y, r->rgba.data());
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

bool read_png(reader& r, const header_fn& on_header, const row_fn& on_row)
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
    if (!read_info(&r))
        return false;

    r.pic = layout(r.png, r.info);
    const picture& pic = r.pic;
    const uint64_t need =
        image_data_bytes(pic.width, pic.height, static_cast<unsigned>(pic.channels * pic.depth), pic.interlaced);
    if (!r.data.start(need)) {
        r.failed(failure::no_memory);
        return false;
    }
    if (!on_header(pic.width, pic.height, pic.depth)) {
        r.failed(failure::stopped);
        return false;
    }
    const uint64_t stored_bytes = static_cast<uint64_t>(pic.row_bytes) * (pic.interlaced ? pic.height : 1);
    if (stored_bytes > PNG_SIZE_MAX / 2 || static_cast<uint64_t>(pic.width) * 4 > PNG_SIZE_MAX / 4)
        throw std::bad_alloc();
    r.stored.assign(static_cast<std::size_t>(stored_bytes), 0);
    r.rgba.assign(static_cast<std::size_t>(pic.width) * 4, 0);
    if (pic.interlaced) {
        r.rows.resize(pic.height);
        for (png_uint_32 y = 0; y < pic.height; ++y)
            r.rows[y] = r.stored.data() + static_cast<std::size_t>(y) * pic.row_bytes;
    }
    return read_image(&r, &on_row);
}

// Reads through on_header and on_row; false after the one line that says
// why (none when on_header stopped it).
bool read_rows(const png_bridge_read_fn& read, const char* name, const header_fn& on_header, const row_fn& on_row)
{
    fault fail;
    std::exception_ptr thrown;
    bool ok = false;
    try {
        reader r(read);
        ok = read_png(r, on_header, on_row);
        if (!ok && (r.fail.kind == failure::damaged || r.fail.kind == failure::no_memory))
            r.walk_the_rest();
        fail = r.fail;
        thrown = r.thrown;
    } catch (const std::bad_alloc&) {
        fail.set(failure::no_memory);
    }
    if (thrown)
        std::rethrow_exception(thrown);
    if (!ok)
        report(name, fail);
    return ok;
}

// The signature, then every chunk up to IEND whole and with its checksum.
bool chunks_whole(const uint8_t* data, std::size_t n, const char* name)
{
    fault fail;
    if (n < 8 || png_sig_cmp(data, 0, 8) != 0) {
        fail.set(failure::not_png);
    } else {
        chunk_walk walk;
        switch (walk.feed(data + 8, n - 8, nullptr)) {
        case chunk_walk::ENDED: return true;
        case chunk_walk::GOING: fail.set(failure::truncated); break;
        case chunk_walk::NO_NAME: fail.set(failure::no_name); break;
        case chunk_walk::BAD_CHECKSUM: fail.set(failure::bad_checksum, walk.type()); break;
        }
    }
    report(name, fail);
    return false;
}

// The row of the size table that a picture of width x height fits at the
// scale, or -1.
int size_row(png_uint_32 width, png_uint_32 height, int scale)
{
    for (int i = 0; i < VEXA_SIZE_ROWS; ++i) {
        const vexa_size_row& row = vexa_size_table[i];
        if (width == static_cast<png_uint_32>(row.width * scale) && height == static_cast<png_uint_32>(row.height * scale))
            return i;
    }
    return -1;
}

void report_size(const char* name, png_uint_32 width, png_uint_32 height, int scale)
{
    std::string sizes;
    for (int i = 0; i < VEXA_SIZE_ROWS; ++i) {
        const vexa_size_row& row = vexa_size_table[i];
        sizes += i == 0 ? "" : i + 1 == VEXA_SIZE_ROWS ? " or " : ", ";
        sizes += std::to_string(row.width * scale) + " x " + std::to_string(row.height * scale);
    }
    std::string fits;
    for (int s = 1; s <= PNG_BRIDGE_MAX_SCALE; ++s) {
        if (size_row(width, height, s) >= 0)
            fits += (fits.empty() ? "; " : " or ") + std::string("-scale:") + std::to_string(s);
    }
    if (!fits.empty())
        fits += " would fit";
    const std::string at = scale == 1 ? "" : " at -scale:" + std::to_string(scale);
    plat_printf(PLAT_STDERR, "%s is %lu x %lu pixels; a vexa image%s is %s%s\n", name,
                static_cast<unsigned long>(width), static_cast<unsigned long>(height), at.c_str(), sizes.c_str(),
                fits.c_str());
}

// A pixel's grey with its alpha laid over white.  A picture of 8 bits or
// fewer a sample is taken at 8 bits, white 255; a 16-bit one at 16 bits,
// white 65535, its colour first multiplied by its alpha.
uint32_t grey_over_white(const uint16_t* rgba, bool wide)
{
    uint32_t r = rgba[0], g = rgba[1], b = rgba[2];
    const uint32_t a = wide ? rgba[3] : rgba[3] / 257u;
    if (wide) {
        r = (r * a + 32767) / 65535, g = (g * a + 32767) / 65535, b = (b * a + 32767) / 65535;
    } else {
        r /= 257, g /= 257, b /= 257;
    }
    // A colour's grey by the luma weights of sRGB; a grey stays exact.
    const uint32_t c = (r == g && g == b) ? r : (2126 * r + 7152 * g + 722 * b + 5000) / 10000;
    if (wide)
        return c + (65535 - a);
    return (c * a + 255 * (255 - a) + 127) / 255;
}

}  // namespace

bool png_bridge_read_rows(const png_bridge_read_fn& read, const char* name, const png_bridge_rows& rows)
{
    const header_fn on_header = [&rows](png_uint_32 width, png_uint_32 height, int) {
        return !rows.on_size || rows.on_size(width, height);
    };
    const row_fn on_row = [&rows](uint32_t y, const uint16_t* rgba) {
        if (rows.on_row)
            rows.on_row(y, rgba);
    };
    return read_rows(read, name, on_header, on_row);
}

int16_t png_bridge_decode(const uint8_t* data, std::size_t n, const char* name, const png_bridge_options& opt,
                          vexa_image* img)
{
    if (!chunks_whole(data, n, name))
        return 0;
    std::size_t taken = 0;
    const png_bridge_read_fn from_memory = [&](uint8_t* buf, int32_t want) {
        const std::size_t k = std::min(static_cast<std::size_t>(want), n - taken);
        std::memcpy(buf, data + taken, k);
        taken += k;
        return static_cast<int32_t>(k);
    };

    // The greys of the picture, alpha laid over white, row by row.
    png_uint_32 width = 0;
    int row = -1;
    bool wide = false;
    std::vector<uint32_t> grey;
    const header_fn on_header = [&](png_uint_32 w, png_uint_32 h, int depth) {
        row = size_row(w, h, opt.scale);
        if (row < 0) {
            report_size(name, w, h, opt.scale);
            return false;
        }
        width = w;
        wide = depth == 16;
        grey.resize(static_cast<std::size_t>(w) * h);
        return true;
    };
    const row_fn on_row = [&](uint32_t y, const uint16_t* rgba) {
        for (png_uint_32 x = 0; x < width; ++x)
            grey[static_cast<std::size_t>(y) * width + x] = grey_over_white(rgba + 4 * static_cast<std::size_t>(x), wide);
    };
    if (!read_rows(from_memory, name, on_header, on_row))
        return 0;

    const uint32_t white = wide ? 65535 : 255;
    const uint32_t unit = white / 255;  // 1, or 257 at 16 bits
    const std::size_t pixels = grey.size();
    if (!opt.quantise) {
        for (std::size_t i = 0; i < pixels; ++i) {
            const uint32_t v = grey[i];
            if (v % (85 * unit) != 0) {
                plat_printf(PLAT_STDERR,
                            "%s: pixel %lu,%lu is grey %lu, not a level (0, %lu, %lu or %lu); -quantise takes the "
                            "nearest\n",
                            name, static_cast<unsigned long>(i % width), static_cast<unsigned long>(i / width),
                            static_cast<unsigned long>(v), static_cast<unsigned long>(85 * unit),
                            static_cast<unsigned long>(170 * unit), static_cast<unsigned long>(white));
                return 0;
            }
        }
    }

    vexa_image out = *img;
    out.size = vexa_size_table[row].size;
    out.height = vexa_size_table[row].height;
    out.width = vexa_size_table[row].width;
    const int s = opt.scale;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            uint64_t sum = 0;
            bool even = true;
            const uint32_t first = grey[static_cast<std::size_t>(y) * s * width + static_cast<std::size_t>(x) * s];
            for (int dy = 0; dy < s; ++dy) {
                for (int dx = 0; dx < s; ++dx) {
                    const uint32_t v = grey[(static_cast<std::size_t>(y) * s + dy) * width + static_cast<std::size_t>(x) * s + dx];
                    sum += v;
                    even = even && v == first;
                }
            }
            if (!opt.quantise && !even) {
                plat_printf(PLAT_STDERR, "%s: the %d x %d block at pixel %d,%d is not one level; -quantise takes its mean\n",
                            name, s, s, x * s, y * s);
                return 0;
            }
            int level = vexa_nearest_level(sum, static_cast<uint64_t>(s) * s, white);
            if (opt.reverse)
                level = 3 - level;
            vexa_set_pixel(&out, x, y, level);
        }
    }
    *img = out;
    return 1;
}
