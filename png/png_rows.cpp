// The PNG row reader (png_rows.h).
//
// One reader: libpng's sequential reader with no transformation
// at all, so that rows come out as the file stores them (whatever a gAMA,
// sRGB, iCCP or cHRM chunk says), their samples expanded to 16-bit RGBA
// here.  libpng pulls its bytes through pull_bytes, and every byte of the
// file has been walked first (chunk_walk): each chunk whole, named and with
// its checksum, so that a file cut short and a bad checksum are told apart
// from other damage.
//
// The image data is inflated here, once (image_data).  Where a plain
// picture's stored row is short, libpng is shown its IDAT chunks as empty
// ones and the reader unfilters the rows itself (read_own_rows), waiting
// for as much of the image data as libpng would have had.  Otherwise
// libpng is handed the rows as stored blocks in IDAT chunks of the reader's own
// (image_data_view), which it copies.  libpng, inflating a stream that goes
// on past its rows, would inflate all of it (an inflate bomb: 60 GB from a
// 60 MB file) and pass over a stream whose end is damaged or missing where
// its chunks happen to split it; here one byte of output past the rows is
// damage, the stream must end well within its run of IDAT chunks, and its
// Adler-32 is checked before libpng is given the view's.  A fault in the
// stream is told once the rows before it are handed on.  After damage the
// rest of the file is still walked, so that a cut or a bad checksum further
// on is what is reported, as when the whole file is walked before it is
// decoded.
//
// What the reader holds follows the image data that has come, never the
// header alone: the first row's data is inflated ahead (prime) before
// libpng makes its two buffers for rows of the stated width, the row's
// RGBA is made once that row is in (with on_pixels, a piece's), and an
// interlaced picture is read pass by pass without libpng's interlace
// handling, each pass kept as it comes (interlaced_passes) and the rows put
// together from them at the end; its passes may hold READ_MAX_MEMORY at
// most, which is checked before any of its data is read.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include <png.h>
#include <zlib.h>

#include "dos_out.h"
#include "png_rows.h"
#include "read_limits.h"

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

// The image data's zlib stream, inflated here and nowhere else: libpng is
// handed the rows it holds again as stored blocks (image_data_view), which
// it copies.  need bytes (the rows' filter bytes and samples) are inflated
// into a block of output that the view hands on; then the rest of the
// stream, a byte of output at a time: one byte more than the rows take is
// damage, so a stream that goes on past its rows costs one byte beyond
// them.  The stream must end within the one run of IDAT chunks; what
// follows its end is passed over, as libpng passes over it.
//
// The output holds 32 KB; the reader may let it grow, as the rows come, to
// hold the first row whole before libpng makes its buffers for the rows
// (allow_output).
class image_data {
public:
    explicit image_data(memory_note* note) : note_(note) {}
    ~image_data()
    {
        if (started_)
            inflateEnd(&zs_);
    }
    image_data(const image_data&) = delete;
    image_data& operator=(const image_data&) = delete;

    // Starts the inflate; false when zlib has no memory for it.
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

    // A chunk's header has been walked: a chunk other than IDAT before the
    // stream's end ends the image data too soon.
    void chunk_begins(bool idat)
    {
        if (started_ && !idat && !ended_ && failure_ == nullptr)
            failure_ = NOT_ENOUGH;
    }

    // The next n bytes of the stream, which stay where they are until
    // they are taken (pending() is false).
    void take(const uint8_t* p, std::size_t n)
    {
        if (!started_ || ended_ || failure_ != nullptr)
            return;
        zs_.next_in = const_cast<Bytef*>(p);
        zs_.avail_in = static_cast<uInt>(n);  // a chunk's data at most: below 2^31
        inflate_more();
    }
    bool pending() const { return started_ && zs_.avail_in > 0 && !ended_ && failure_ == nullptr; }
    // The stream's end reached, or its failure.
    bool settled() const { return ended_ || failure_ != nullptr; }

    // The output may hold up to most bytes of rows not yet handed on,
    // growing as they are inflated.
    void allow_output(std::size_t most) { most_ = std::max(most_, most); }

    // Inflates what is pending: rows into the output while there is room,
    // then the rest of the stream.
    void inflate_more()
    {
        if (out_at_ == out_end_)
            out_at_ = out_end_ = 0;
        while (zs_.avail_in > 0 && !ended_ && failure_ == nullptr) {
            const bool rows = inflated_ < need_;
            if (rows && out_end_ == out_size_ && !make_room())
                break;  // the output is full: the rest waits
            const std::size_t room = rows ? std::min<uint64_t>(out_size_ - out_end_, need_ - inflated_) : 1;
            uint8_t beyond;
            zs_.next_out = rows ? out_.get() + out_end_ : &beyond;
            zs_.avail_out = static_cast<uInt>(room);
            const int ret = inflate(&zs_, Z_NO_FLUSH);
            const std::size_t got = room - zs_.avail_out;
            if (!rows && got > 0) {
                failure_ = TOO_MUCH;
                break;
            }
            inflated_ += got;
            out_end_ += got;
            if (rows && inflated_ == need_)
                adler_ = static_cast<uint32_t>(zs_.adler);  // the rows' own, whatever follows
            if (ret == Z_STREAM_END) {
                ended_ = true;
                if (inflated_ < need_)
                    failure_ = NOT_ENOUGH;
            } else if (ret == Z_BUF_ERROR) {
                break;  // no progress: the stream goes on in the next bytes
            } else if (ret != Z_OK) {
                failure_ = ret == Z_MEM_ERROR ? NO_MEMORY : zs_.msg != nullptr ? zs_.msg : "cannot be inflated";
            }
        }
        if (ended_ || failure_ != nullptr)
            zs_.avail_in = 0;  // passed over
    }

    // The rows inflated and not yet handed on.
    const uint8_t* output() const { return out_.get() + out_at_; }
    std::size_t output_size() const { return out_end_ - out_at_; }
    void handed_on(std::size_t n) { out_at_ += n; }

    // The Adler-32 of the rows, once they are inflated.
    uint32_t adler() const { return adler_; }
    // The bytes the rows take.
    uint64_t need() const { return need_; }

    // Null while the stream is sound; TOO_MUCH, NOT_ENOUGH, NO_MEMORY or
    // zlib's reason.
    const char* failure() const { return failure_; }

    static constexpr const char* TOO_MUCH = "more image data than its rows take";
    static constexpr const char* NOT_ENOUGH = "Not enough image data";  // libpng's words for it
    static constexpr const char* NO_MEMORY = "no memory to inflate its image data";

private:
    // Room at the end of a full output, where it may have more: what has
    // been handed on moved out of the way, or the output doubled, up to
    // most_.  False when it may not, or without the memory.
    bool make_room()
    {
        if (output_size() >= most_)
            return false;
        if (out_at_ > 0) {
            std::memmove(out_.get(), out_.get() + out_at_, output_size());
            out_end_ -= out_at_;
            out_at_ = 0;
            return true;
        }
        const std::size_t size = std::min(most_, 2 * out_size_);
        std::unique_ptr<uint8_t[]> bigger(new (std::nothrow) uint8_t[size]);
        if (bigger == nullptr) {
            failure_ = NO_MEMORY;
            return false;
        }
        std::memcpy(bigger.get(), out_.get(), out_end_);
        out_ = std::move(bigger);
        out_size_ = size;
        return true;
    }

    memory_note* note_;
    z_stream zs_{};
    bool started_ = false;
    bool ended_ = false;
    uint64_t need_ = 0;
    uint64_t inflated_ = 0;
    uint32_t adler_ = 1;
    const char* failure_ = nullptr;
    std::size_t out_at_ = 0, out_end_ = 0;  // the part of out_ not yet handed on
    std::unique_ptr<uint8_t[]> out_{new uint8_t[32768]};
    std::size_t out_size_ = 32768;
    std::size_t most_ = 32768;
};

// The stream libpng is handed in place of the file's IDAT chunks: the rows
// as stored blocks of at most 65535 bytes in IDAT chunks of at most 256
// blocks (16 MB), produced as libpng reads them.  Their checksums are
// not made (libpng is told not to look: the file's own have been walked);
// the stream's Adler-32 is the rows' own.
class image_data_view {
public:
    static constexpr uint64_t BLOCK = 65535;
    static constexpr uint64_t CHUNK_BLOCKS = 256;

    // The view of need bytes of rows; the length of its first chunk.
    uint32_t begin(uint64_t need)
    {
        need_ = need;
        blocks_left_ = (need + BLOCK - 1) / BLOCK;
        chunk_blocks_ = std::min(CHUNK_BLOCKS, blocks_left_);
        frame_[0] = 0x78, frame_[1] = 0x01;  // deflate, a 32 kB window, no dictionary
        frame_at_ = 0, frame_end_ = 2;
        active_ = true;
        return chunk_length(0, chunk_blocks_);
    }
    bool active() const { return active_; }
    bool done() const { return done_; }

    // Where libpng's reading of the view of need bytes of rows stands once
    // it has the rows' first end bytes: it takes each chunk's data in
    // pieces of piece bytes (its IDAT read size) from the chunk's start, so it has then
    // been given the rows up to the end of the piece that holds byte
    // end - 1 (returned), and the Adler-32 too where that piece reaches it
    // (*adler).  The reader that unfilters its rows itself waits for as
    // much before it hands a row on, so that a fault in the image data
    // stops both readings at the same row.
    static uint64_t reach(uint64_t need, uint64_t end, uint64_t piece, bool* adler)
    {
        image_data_view v;
        v.need_ = need;
        const uint64_t total = (need + BLOCK - 1) / BLOCK;
        const uint64_t b = end - 1, k = b / BLOCK, c = k / CHUNK_BLOCKS, first = c * CHUNK_BLOCKS;
        const uint64_t head = c == 0 ? 2 : 0;
        const uint64_t length = v.chunk_length(first, std::min(CHUNK_BLOCKS, total - first));
        const uint64_t at = head + 5 * (k - first + 1) + (b - first * BLOCK);  // byte b in the chunk's data
        const uint64_t piece_end = std::min((at / piece + 1) * piece, length);
        *adler = first + CHUNK_BLOCKS >= total && piece_end + 4 > length;
        const uint64_t pos = piece_end - head, whole = pos / (BLOCK + 5), rest = pos % (BLOCK + 5);
        return std::min(need, first * BLOCK + whole * BLOCK + (rest > 5 ? rest - 5 : 0));
    }

    // Up to n bytes of the view into out (fewer when the rows' data must be
    // inflated first, with data empty, at the Adler-32 until the stream has
    // ended well, or at the view's end); returns the count.
    std::size_t give(uint8_t* out, std::size_t n, image_data& data)
    {
        std::size_t given = 0;
        while (given < n && !done_) {
            if (frame_at_ < frame_end_) {
                const std::size_t k = std::min(n - given, frame_end_ - frame_at_);
                std::memcpy(out + given, frame_ + frame_at_, k);
                frame_at_ += k, given += k;
            } else if (block_left_ > 0) {
                const std::size_t k = std::min<uint64_t>({n - given, block_left_, data.output_size()});
                if (k == 0)
                    break;
                std::memcpy(out + given, data.output(), k);
                data.handed_on(k);
                block_left_ -= k, given += k;
            } else if (blocks_left_ == 0 && !adler_given_ && (!data.settled() || data.failure() != nullptr)) {
                break;  // the Adler-32 is given only once the stream has ended well
            } else {
                next_part(data);
            }
        }
        return given;
    }

private:
    // A chunk's length: its blocks with their headers, the stream's header
    // before the first and its Adler-32 after the last.
    uint32_t chunk_length(uint64_t first, uint64_t blocks) const
    {
        const uint64_t total = (need_ + BLOCK - 1) / BLOCK;
        const uint64_t bytes = std::min(need_, (first + blocks) * BLOCK) - first * BLOCK;
        return static_cast<uint32_t>((first == 0 ? 2 : 0) + 5 * blocks + bytes + (first + blocks == total ? 4 : 0));
    }

    static void put32(uint8_t* p, uint32_t v)
    {
        p[0] = static_cast<uint8_t>(v >> 24), p[1] = static_cast<uint8_t>(v >> 16);
        p[2] = static_cast<uint8_t>(v >> 8), p[3] = static_cast<uint8_t>(v);
    }

    // The header of the next block, the end of a chunk and the header of
    // the next, or the Adler-32 and the last chunk's checksum.
    void next_part(const image_data& data)
    {
        frame_at_ = 0;
        if (chunk_blocks_ > 0) {
            const uint64_t size = std::min(BLOCK, need_ - blocks_begun_ * BLOCK);
            --chunk_blocks_, --blocks_left_, ++blocks_begun_;
            frame_[0] = blocks_left_ == 0 ? 1 : 0;  // the last block, or not; stored
            frame_[1] = static_cast<uint8_t>(size), frame_[2] = static_cast<uint8_t>(size >> 8);
            frame_[3] = static_cast<uint8_t>(~size), frame_[4] = static_cast<uint8_t>(~size >> 8);
            frame_end_ = 5;
            block_left_ = size;
        } else if (blocks_left_ > 0) {
            chunk_blocks_ = std::min(CHUNK_BLOCKS, blocks_left_);
            put32(frame_, 0);  // the checksum, not looked at
            put32(frame_ + 4, chunk_length(blocks_begun_, chunk_blocks_));
            std::memcpy(frame_ + 8, "IDAT", 4);
            frame_end_ = 12;
        } else if (!adler_given_) {
            put32(frame_, data.adler());
            put32(frame_ + 4, 0);
            frame_end_ = 8;
            adler_given_ = true;
        } else {
            frame_end_ = 0;
            done_ = true;
        }
    }

    uint64_t need_ = 0;
    uint64_t blocks_left_ = 0;   // not yet begun
    uint64_t blocks_begun_ = 0;
    uint64_t chunk_blocks_ = 0;  // of the chunk being given, not yet begun
    uint64_t block_left_ = 0;    // bytes of the block being given
    uint8_t frame_[12] = {};
    std::size_t frame_at_ = 0, frame_end_ = 0;
    bool adler_given_ = false;
    bool active_ = false, done_ = false;
};

// Where the seven passes of an interlaced picture begin and how far apart
// their pixels are, across and down.
constexpr uint8_t PASS_X0[7] = {0, 4, 0, 2, 0, 1, 0}, PASS_DX[7] = {8, 8, 4, 4, 2, 2, 1};
constexpr uint8_t PASS_Y0[7] = {0, 0, 4, 0, 2, 0, 1}, PASS_DY[7] = {8, 8, 8, 4, 4, 2, 2};

// The pixels of a pass along a side of n pixels.
uint32_t pass_pixels(uint32_t n, uint8_t first, uint8_t apart)
{
    return n > first ? (n - first + apart - 1) / apart : 0;
}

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
    uint64_t total = 0;
    for (int pass = 0; pass < 7; ++pass)
        total += bytes(pass_pixels(width, PASS_X0[pass], PASS_DX[pass]), pass_pixels(height, PASS_Y0[pass], PASS_DY[pass]));
    return total;
}

// An interlaced picture's seven passes as the file stores them (each row of
// a pass its pixels packed, without its filter byte), kept as libpng reads
// them, so that what is held follows the image data that has come: a pass
// is kept in blocks of whole rows of about 1 MiB, each made when its first
// row comes.  The picture's rows are put together from them once the last
// pass is in.
class interlaced_passes {
public:
    void begin(uint32_t width, uint32_t height, unsigned bits)
    {
        bits_ = bits;
        for (int p = 0; p < 7; ++p) {
            pass& s = passes_[p];
            s.width = pass_pixels(width, PASS_X0[p], PASS_DX[p]);
            s.height = s.width == 0 ? 0 : pass_pixels(height, PASS_Y0[p], PASS_DY[p]);
            s.row_bytes = static_cast<std::size_t>((static_cast<uint64_t>(s.width) * bits + 7) / 8);
            s.block_rows = std::max<std::size_t>(1, BLOCK / std::max<std::size_t>(1, s.row_bytes));
        }
    }

    // What the passes hold once they are all in.
    uint64_t bytes() const
    {
        uint64_t total = 0;
        for (const pass& s : passes_)
            total += static_cast<uint64_t>(s.height) * s.row_bytes;
        return total;
    }

    // The rows of a pass (none where it has no pixels).
    uint32_t rows(int p) const { return passes_[p].height; }

    // Row i of pass p, its row_bytes from row; the rows of a pass come in
    // order.
    void put(int p, uint32_t i, const uint8_t* row)
    {
        pass& s = passes_[p];
        const std::size_t block = i / s.block_rows;
        if (block == s.blocks.size()) {
            const std::size_t rows = std::min<std::size_t>(s.block_rows, s.height - block * s.block_rows);
            s.blocks.emplace_back(new uint8_t[rows * s.row_bytes]);
        }
        std::memcpy(s.blocks[block].get() + i % s.block_rows * s.row_bytes, row, s.row_bytes);
    }

    // Row y of the picture as the file would store it without interlacing,
    // into out (the row's bytes).
    void picture_row(uint32_t y, uint8_t* out, std::size_t row_bytes) const
    {
        if (bits_ < 8)
            std::memset(out, 0, row_bytes);
        const std::size_t pixel = bits_ / 8;
        for (int p = 0; p < 7; ++p) {
            const pass& s = passes_[p];
            if (s.height == 0 || y < PASS_Y0[p] || (y - PASS_Y0[p]) % PASS_DY[p] != 0)
                continue;
            const uint32_t i = (y - PASS_Y0[p]) / PASS_DY[p];
            const uint8_t* row = s.blocks[i / s.block_rows].get() + i % s.block_rows * s.row_bytes;
            std::size_t x = PASS_X0[p];
            if (bits_ >= 8) {
                for (uint32_t k = 0; k < s.width; ++k, x += PASS_DX[p])
                    std::memcpy(out + x * pixel, row + k * pixel, pixel);
            } else {
                const unsigned mask = (1u << bits_) - 1;
                for (uint32_t k = 0; k < s.width; ++k, x += PASS_DX[p]) {
                    const std::size_t from = k * bits_, to = x * bits_;
                    const unsigned v = row[from / 8] >> (8 - bits_ - from % 8) & mask;
                    out[to / 8] = static_cast<uint8_t>(out[to / 8] | v << (8 - bits_ - to % 8));
                }
            }
        }
    }

private:
    static constexpr std::size_t BLOCK = 1 << 20;
    struct pass {
        uint32_t width = 0, height = 0;  // in pixels
        std::size_t row_bytes = 0;
        std::size_t block_rows = 1;
        std::vector<std::unique_ptr<uint8_t[]>> blocks;
    };
    pass passes_[7];
    unsigned bits_ = 8;
};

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
    // (when it is not null), and each chunk's name: GOING while the file
    // must go on, ENDED once IEND is whole, or the problem, at the first
    // byte that shows it.
    result feed(const uint8_t* p, std::size_t n, image_data* data)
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
                        if (data != nullptr)
                            data->chunk_begins(image_data_);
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
    bool between_chunks() const { return stage_ == stage::header && have_ == 0; }
    // In an IDAT chunk, its header walked.
    bool in_image_data() const { return image_data_ && (stage_ == stage::data || stage_ == stage::checksum); }

    // The bytes to the end of the part being walked (a header, data or a
    // checksum): fed no more than these, the walk hands data at most the
    // rest of one chunk.
    std::size_t part_left() const
    {
        switch (stage_) {
        case stage::header: return 8 - have_;
        case stage::nameless:
        case stage::checksum: return 4 - have_;
        case stage::data: return left_;
        case stage::done: break;
        }
        return 0;
    }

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

enum class failure {
    none, not_png, truncated, no_name, bad_checksum, damaged, read_error, no_memory,
    too_much_memory,  // an interlaced picture past READ_MAX_MEMORY
    stopped, thrown
};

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
    case failure::too_much_memory: read_report_memory(name); break;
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

// The first pixel of a stored row whose palette index is past the
// palette's end, or the width when there is none.
png_uint_32 first_past_palette(const picture& pic, const uint8_t* row)
{
    if (pic.colour != PNG_COLOR_TYPE_PALETTE || pic.entries >= (1 << pic.depth))
        return pic.width;
    for (png_uint_32 x = 0; x < pic.width; ++x) {
        if (sample(row, x, pic.depth) >= static_cast<uint32_t>(pic.entries))
            return x;
    }
    return pic.width;
}

// Pixels x0 to x0 + n - 1 of a stored row as RGBA at 16 bits, every
// palette index in the palette, get(i) the row's i-th sample: the colour
// type looked at once for the pixels, not for each.
template <typename Get>
void expand_samples(const picture& pic, const Get& get, png_uint_32 x0, png_uint_32 n, uint16_t* out)
{
    const uint32_t unit = 65535u / ((1u << pic.depth) - 1);  // exact at 1, 2, 4, 8 and 16 bits
    const auto put = [](uint16_t* o, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
        o[0] = static_cast<uint16_t>(r), o[1] = static_cast<uint16_t>(g), o[2] = static_cast<uint16_t>(b),
        o[3] = static_cast<uint16_t>(a);
    };
    const png_uint_32 end = x0 + n;
    switch (pic.colour) {
    case PNG_COLOR_TYPE_PALETTE:
        for (png_uint_32 x = x0; x < end; ++x, out += 4) {
            const uint32_t entry = get(x);
            const png_color& c = pic.palette[entry];
            put(out, c.red * 257u, c.green * 257u, c.blue * 257u,
                entry < static_cast<uint32_t>(pic.alphas) ? pic.alpha[entry] * 257u : 65535u);
        }
        break;
    case PNG_COLOR_TYPE_GRAY:
        for (png_uint_32 x = x0; x < end; ++x, out += 4) {
            const uint32_t v = get(x);
            put(out, v * unit, v * unit, v * unit, pic.keyed && v == pic.key.gray ? 0u : 65535u);
        }
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        for (png_uint_32 x = x0; x < end; ++x, out += 4) {
            const uint32_t v = get(2 * static_cast<std::size_t>(x)) * unit;
            put(out, v, v, v, get(2 * static_cast<std::size_t>(x) + 1) * unit);
        }
        break;
    case PNG_COLOR_TYPE_RGB:
        for (png_uint_32 x = x0; x < end; ++x, out += 4) {
            const std::size_t i = 3 * static_cast<std::size_t>(x);
            const uint32_t vr = get(i), vg = get(i + 1), vb = get(i + 2);
            const bool key = pic.keyed && vr == pic.key.red && vg == pic.key.green && vb == pic.key.blue;
            put(out, vr * unit, vg * unit, vb * unit, key ? 0u : 65535u);
        }
        break;
    default:  // PNG_COLOR_TYPE_RGB_ALPHA
        for (png_uint_32 x = x0; x < end; ++x, out += 4) {
            const std::size_t i = 4 * static_cast<std::size_t>(x);
            put(out, get(i) * unit, get(i + 1) * unit, get(i + 2) * unit, get(i + 3) * unit);
        }
        break;
    }
}

void expand_pixels(const picture& pic, const uint8_t* row, png_uint_32 x0, png_uint_32 n, uint16_t* out)
{
    if (pic.depth == 16)
        expand_samples(pic, [row](std::size_t i) { return static_cast<uint32_t>(row[2 * i]) << 8 | row[2 * i + 1]; }, x0, n, out);
    else if (pic.depth == 8)
        expand_samples(pic, [row](std::size_t i) { return static_cast<uint32_t>(row[i]); }, x0, n, out);
    else
        expand_samples(pic, [row, depth = pic.depth](std::size_t i) { return sample(row, i, depth); }, x0, n, out);
}

// A row of n bytes unfiltered (PNG's five filters, filter 0 to 4) from in
// into out, prior the row above unfiltered (zeros above the first), bpp
// the bytes of a pixel (1 below 8 bits).  The reader's own rows use it; a
// filter past 4 is refused before.
inline void unfilter(uint8_t filter, const uint8_t* in, const uint8_t* prior, uint8_t* out, std::size_t n,
                     std::size_t bpp)
{
    const std::size_t lead = std::min(bpp, n);  // the bytes with no pixel to their left
    switch (filter) {
    case 0:
        std::memcpy(out, in, n);
        break;
    case 1:
        std::memcpy(out, in, lead);
        for (std::size_t i = lead; i < n; ++i)
            out[i] = static_cast<uint8_t>(in[i] + out[i - bpp]);
        break;
    case 2:
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<uint8_t>(in[i] + prior[i]);
        break;
    case 3:
        for (std::size_t i = 0; i < lead; ++i)
            out[i] = static_cast<uint8_t>(in[i] + prior[i] / 2);
        for (std::size_t i = lead; i < n; ++i)
            out[i] = static_cast<uint8_t>(in[i] + (out[i - bpp] + prior[i]) / 2);
        break;
    default:  // 4, Paeth: of left, above and upper left, the nearest to left + above - upper left
        for (std::size_t i = 0; i < lead; ++i)
            out[i] = static_cast<uint8_t>(in[i] + prior[i]);  // left and upper left are 0: above
        for (std::size_t i = lead; i < n; ++i) {
            const int a = out[i - bpp], b = prior[i], c = prior[i - bpp];
            const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
            const int pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            out[i] = static_cast<uint8_t>(in[i] + pred);
        }
        break;
    }
}

// --- the reader -----------------------------------------------------------

using header_fn = std::function<bool(png_uint_32 width, png_uint_32 height, int depth)>;
using row_fn = std::function<void(uint32_t y, const uint16_t* rgba)>;
using pixels_fn = std::function<void(uint32_t y, uint32_t x, uint32_t n, const uint16_t* rgba)>;
using rows_fn = std::function<void(uint32_t y, uint32_t count, const uint16_t* rgba)>;

// Where a reading goes: the size, then each row whole (on_row) or in pieces
// (on_pixels, where it is set); and who reads the rows of a picture that is
// not interlaced.
struct row_sink {
    header_fn on_header;
    row_fn on_row;
    pixels_fn on_pixels;
    rows_fn on_rows;  // narrow rows several at a time
    png_rows_path path = png_rows_path::automatic;
};

// The stored row, filter byte included, up to which the reader unfilters a
// plain picture's rows itself (png_rows_path::automatic): below it
// libpng's cost for each row (an inflate call on its stored blocks, the
// row's copies and the calls between) outweighs the row's pixels.
constexpr std::size_t OWN_ROWS_MAX_BYTES = 256;

constexpr int32_t INPUT_BLOCK = 1 << 16;

struct reader {
    reader(const png_rows_read_fn& source) : read(source), data(&memory) {}
    ~reader()
    {
        if (png != nullptr)
            png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
    reader(const reader&) = delete;
    reader& operator=(const reader&) = delete;

    const png_rows_read_fn& read;
    std::unique_ptr<uint8_t[]> input{new uint8_t[INPUT_BLOCK]};
    std::size_t at = 0, end = 0;  // the unread part of input
    bool source_ended = false;
    memory_note memory;
    chunk_walk walk;
    image_data data;
    image_data_view view;
    bool view_left = false;  // the file's own bytes again after the view's
    // The rows read here rather than by libpng (read_own_rows): libpng is
    // shown each IDAT chunk as an empty one that it leaves to the reader
    // (own_checksum_left: the bytes of that empty chunk's checksum still to
    // give it), and reads the chunks around them.
    bool own_rows = false;
    std::size_t own_checksum_left = 0;
    uint64_t own_piece = 0;  // libpng's IDAT read size
    uint64_t own_reach = 0;  // the rows' bytes that libpng would have by the row last made
    bool own_adler = false;  // and their Adler-32
    png_rows_path path = png_rows_path::automatic;
    fault fail;
    std::exception_ptr thrown;
    png_structp png = nullptr;
    png_infop info = nullptr;
    picture pic;
    std::vector<uint8_t> stored;    // a stored row (a pass's row at its start, as libpng puts it)
    std::vector<uint8_t> prior;     // the row above, unfiltered, where the rows are read here
    interlaced_passes passes;       // an interlaced picture's passes
    std::vector<uint16_t> rgba;     // a row, or a piece of one, as it is handed on; or rows for on_rows
    uint32_t gathered = 0, gathered_from = 0;  // those rows: how many, from which
    std::vector<uint8_t> gathered_stored;      // and as stored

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
            got = read(input.get(), INPUT_BLOCK);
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
            std::memcpy(sig + have, input.get() + at, k);
            at += k;
            have += k;
        }
        if (png_sig_cmp(sig, 0, 8) != 0) {
            failed(failure::not_png);
            return false;
        }
        return true;
    }

    // The walk's verdict on bytes walked (the image data's is asked for
    // apart).
    bool walked(const uint8_t* p, std::size_t n)
    {
        switch (walk.feed(p, n, data.started() ? &data : nullptr)) {
        case chunk_walk::NO_NAME: failed(failure::no_name); return false;
        case chunk_walk::BAD_CHECKSUM: failed(failure::bad_checksum, walk.type()); return false;
        case chunk_walk::GOING:
        case chunk_walk::ENDED: break;
        }
        return true;
    }

    // The image data's verdict: false, the failure set, once it has failed.
    bool data_sound()
    {
        const char* why = data.failure();
        if (why == nullptr)
            return true;
        char what[96];
        if (why == image_data::TOO_MUCH)
            std::snprintf(what, sizeof what, "image data beyond its %lu rows", static_cast<unsigned long>(pic.height));
        else if (why == image_data::NOT_ENOUGH)
            std::snprintf(what, sizeof what, "%s", why);
        else
            std::snprintf(what, sizeof what, "IDAT: %s", why);
        failed(why == image_data::NO_MEMORY ? failure::no_memory : failure::damaged, what);
        return false;
    }

    // The next bytes of the file walked, to the end of the part of a chunk
    // being walked at most; false at damage, a cut or a read error.
    bool walk_on()
    {
        if (at == end && !refill()) {
            failed(failure::truncated);
            return false;
        }
        const std::size_t k = std::min(end - at, walk.part_left());
        const uint8_t* p = input.get() + at;
        at += k;
        return walked(p, k);
    }

    // The file's own bytes for libpng, walked: up to the first IDAT
    // chunk's header, and again after the image data.
    bool pull_file(uint8_t* out, std::size_t n)
    {
        if (own_checksum_left > 0) {  // the empty IDAT chunk's checksum, not looked at
            const std::size_t k = std::min(n, own_checksum_left);
            std::memset(out, 0, k);
            own_checksum_left -= k;
            out += k, n -= k;
        }
        // The IDAT chunk that held the last of the rows, walked to its end
        // first.
        while (view.done() && !view_left && !walk.between_chunks()) {
            if (!walk_on() || !data_sound())
                return false;
        }
        view_left = view.done();
        const bool between = walk.between_chunks();
        for (std::size_t left = n; left > 0;) {
            if (at == end && !refill()) {
                failed(failure::truncated);
                return false;
            }
            const std::size_t k = std::min(left, end - at);
            const uint8_t* p = input.get() + at;
            at += k;
            if (!walked(p, k) || !data_sound())
                return false;
            std::memcpy(out + (n - left), p, k);
            left -= k;
        }
        // libpng reads a chunk's header whole: the first IDAT's becomes the
        // view's.
        if (between && n == 8 && walk.in_image_data() && !view.active() && !own_rows)
            return begin_view(out);
        return true;
    }

    // The image data from here on inflated and handed to libpng through
    // the view, the header in out now that of its first chunk.
    bool begin_view(uint8_t* header)
    {
        const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
        if (width == 0 || height == 0)
            return true;  // no IHDR before it: libpng says so
        const unsigned bits = static_cast<unsigned>(png_get_channels(png, info) * png_get_bit_depth(png, info));
        const uint64_t need =
            image_data_bytes(width, height, bits, png_get_interlace_type(png, info) != PNG_INTERLACE_NONE);
        if (!data.start(need)) {
            failed(failure::no_memory);
            return false;
        }
        const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
        const uint64_t stored_row = 1 + (static_cast<uint64_t>(width) * bits + 7) / 8;
        own_rows = !interlaced && (path == png_rows_path::own ||
                                   (path == png_rows_path::automatic && stored_row <= OWN_ROWS_MAX_BYTES));
        uint32_t length = 0;
        if (own_rows) {
            // An empty IDAT chunk for libpng, which it leaves to the reader.
            png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, reinterpret_cast<png_const_bytep>("IDAT"), 1);
            png_set_read_user_chunk_fn(png, nullptr, [](png_structp, png_unknown_chunkp) { return 1; });
            own_checksum_left = 4;
        } else {
            length = view.begin(need);
        }
        for (int i = 0; i < 4; ++i)
            header[i] = static_cast<uint8_t>(length >> (24 - 8 * i));
        return true;
    }

    // The reader's own rows: row y's stored bytes (filter byte first) wait
    // in the output once as much has been inflated as libpng would have
    // been handed of the view to read that row (image_data_view::reach),
    // the last row once the stream has ended well.  False at the failure
    // that stops libpng's reading there.
    bool own_row_ready(uint32_t y, std::size_t stride)
    {
        const uint64_t before = static_cast<uint64_t>(y) * stride;
        // A row that ends within the reach of the last one found has that
        // reach too (or less): found again only past it.
        if (before + stride > own_reach || own_adler) {
            own_reach = image_data_view::reach(data.need(), before + stride, own_piece, &own_adler);
        }
        const uint64_t reach = own_reach;
        const bool adler = own_adler, last = y + 1 == pic.height;
        while (before + data.output_size() < reach || ((adler || last) && !data.settled())) {
            if (!data_sound())
                return false;
            if (walk.done()) {
                failed(failure::damaged, image_data::NOT_ENOUGH);
                return false;
            }
            if (data.pending())
                data.inflate_more();
            else if (!walk_on())
                return false;
        }
        return (!adler && !last) || data_sound();
    }

    // The image data inflated ahead until want bytes of rows wait, before
    // libpng makes its buffers for rows of the picture's width: a file that
    // states a width its data does not fill is refused for that before
    // they are made.  The output grows as the rows come.
    bool prime(uint64_t want)
    {
        data.allow_output(static_cast<std::size_t>(want));
        while (data.output_size() < want) {
            if (!data_sound())
                return false;
            if (walk.done()) {
                failed(failure::damaged, image_data::NOT_ENOUGH);
                return false;
            }
            if (data.pending())
                data.inflate_more();
            else if (!walk_on())
                return false;
        }
        return true;
    }

    // n bytes of the view for libpng, the file's image data inflated as
    // they are needed, and the stream's end settled before libpng is given
    // its Adler-32.  A fault in the image data is told once the rows before
    // it have been handed on: libpng's own reading of them (a bad filter, a
    // palette entry past the palette) tells a fault there first.  How far
    // the file has been walked then does not hang on the pieces the source
    // gives.
    bool pull_view(uint8_t* out, std::size_t n)
    {
        for (std::size_t given = 0; given < n;) {
            if (data.output_size() == 0 && !data_sound())
                return false;
            given += view.give(out + given, n - given, data);
            if (given == n)
                break;
            if (view.done())
                return pull_file(out + given, n - given);
            // More rows wanted, or the stream's end: what is pending
            // inflated, or more of the file walked.
            if (walk.done()) {
                failed(failure::damaged, image_data::NOT_ENOUGH);
                return false;
            }
            if (data.pending())
                data.inflate_more();
            else if (!walk_on())
                return false;
        }
        return true;
    }

    // n bytes for libpng.
    bool pull(uint8_t* out, std::size_t n)
    {
        return view.active() && !view.done() ? pull_view(out, n) : pull_file(out, n);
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
            const uint8_t* p = input.get() + at;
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

// The rows gathered for on_rows handed on.
void hand_on_gathered(reader* r, const row_sink& out)
{
    if (r->gathered == 0)
        return;
    const uint32_t from = r->gathered_from, count = r->gathered;
    r->gathered = 0;
    const picture& pic = r->pic;
    const uint8_t* stored = r->gathered_stored.data();
    if (pic.width * static_cast<std::size_t>(pic.channels * pic.depth) % 8 == 0) {
        expand_pixels(pic, stored, 0, count * pic.width, r->rgba.data());  // whole bytes: one row of them all
    } else {
        for (uint32_t i = 0; i < count; ++i)
            expand_pixels(pic, stored + i * pic.row_bytes, 0, pic.width,
                          r->rgba.data() + 4 * static_cast<std::size_t>(i) * pic.width);
    }
    out.on_rows(from, count, r->rgba.data());
}

// Row y of the picture, stored, handed on: whole, or in pieces of at most
// PNG_ROWS_PIECE pixels.  False at a palette index past the palette,
// before any of the row is handed on.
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

// Rows are gathered for on_rows where it is set and they are narrow.
bool gathers(const reader* r, const row_sink& out) { return out.on_rows && r->pic.width <= PNG_ROWS_PIECE / 2; }

// Where the next gathered row goes, as stored.
uint8_t* gathering_slot(reader* r)
{
    if (r->gathered_stored.empty()) {
        r->rgba.resize(4 * static_cast<std::size_t>(PNG_ROWS_PIECE));
        r->gathered_stored.resize(PNG_ROWS_PIECE / r->pic.width * r->pic.row_bytes);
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

bool hand_on(reader* r, uint32_t y, const uint8_t* stored, const row_sink& out)
{
    const picture& pic = r->pic;
    if (!in_palette(r, y, stored))
        return false;
    if (gathers(r, out)) {
        std::memcpy(gathering_slot(r), stored, pic.row_bytes);
        gathered_row(r, y, out);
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
            uint8_t* row = gathering_slot(r);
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

// The rows read and handed on; an interlaced picture's passes first.
bool read_image(reader* r, const row_sink* out)
{
    if (r->own_rows)
        return read_own_rows(r, out);
    if (setjmp(png_jmpbuf(r->png)) != 0)
        return false;
    const picture& pic = r->pic;
    uint8_t* stored = r->stored.data();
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

    r.pic = layout(r.png, r.info);
    const picture& pic = r.pic;
    if (!out.on_header(pic.width, pic.height, pic.depth)) {
        r.failed(failure::stopped);
        return false;
    }
    // Nothing is made for the rows from the header alone: an interlaced
    // picture's passes are held whole, within READ_MAX_MEMORY, as they
    // come, and the rest waits for the first row's data.
    if (pic.interlaced) {
        r.passes.begin(pic.width, pic.height, static_cast<unsigned>(pic.channels * pic.depth));
        if (r.passes.bytes() > READ_MAX_MEMORY) {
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

// Reads into out; false after the one line that says why (none when
// on_header stopped it).
bool read_rows(const png_rows_read_fn& read, const char* name, const row_sink& out)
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

}  // namespace

bool png_rows_read(const png_rows_read_fn& read, const char* name, const png_rows_sink& rows)
{
    row_sink out;
    out.on_header = [&rows](png_uint_32 width, png_uint_32 height, int) {
        return !rows.on_size || rows.on_size(width, height);
    };
    out.on_row = rows.on_row;
    out.on_pixels = rows.on_pixels;
    out.on_rows = rows.on_rows;
    out.path = rows.path;
    return read_rows(read, name, out);
}

bool png_rows_whole(const uint8_t* data, std::size_t n, const char* name) { return chunks_whole(data, n, name); }
