// The image data of a PNG: its zlib stream inflated once, here, and the
// rows handed to libpng again as a stream of stored blocks.
//
//     image_data data(&note);
//     data.start(need);                 // need: the rows' bytes, filter bytes included
//     data.take(idat_bytes, n);         // as the chunk walk meets them
//     data.output(), data.output_size(), data.handed_on(k);
//     if (data.failure()) ...           // TOO_MUCH, NOT_ENOUGH, NO_MEMORY or zlib's reason
//
//     image_data_view view;
//     uint32_t first_chunk_length = view.begin(need);
//     view.give(out, n, data);          // the view's bytes, as libpng pulls them
//
// need bytes (the rows' filter bytes and samples) are inflated into a block
// of output that is handed on from there; then the rest of the stream, a
// byte of output at a time: one byte more than the rows take is damage, so
// a stream that goes on past its rows (an inflate bomb: 60 GB from a 60 MB
// file) costs one byte beyond them.  The stream must end within the one run
// of IDAT chunks; what follows its end is passed over, as libpng passes
// over it.  The output holds 32 KB, or the rows' bytes where they take
// less; the reader may let it grow as the rows come (allow_output), to hold
// the first row whole before libpng makes its buffers for the rows.
//
// The view is the stream libpng is handed in place of the file's IDAT
// chunks: the rows as stored blocks of at most 65535 bytes in IDAT chunks
// of at most 256 blocks (16 MB), produced as libpng reads them, which it
// copies.  Their checksums are not made (libpng is told not to look: the
// file's own have been walked); the stream's Adler-32 is the rows' own, and
// is given only once the file's stream has ended well.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <zlib.h>

#include "png_memory.h"

namespace png_detail {

class image_data {
public:
    explicit image_data(memory_note* note) : note_(note) {}
    ~image_data();
    image_data(const image_data&) = delete;
    image_data& operator=(const image_data&) = delete;

    // Starts the inflate; false without the memory for it (zlib's, or the
    // output's).
    bool start(uint64_t need);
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
    void inflate_more();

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

    // Arrays, not pointers to literals: one object each in every file
    // that includes this, so that a failure is known by its address.
    static constexpr char TOO_MUCH[] = "more image data than its rows take";
    static constexpr char NOT_ENOUGH[] = "Not enough image data";  // libpng's words for it
    static constexpr char NO_MEMORY[] = "no memory to inflate its image data";

private:
    // Room at the end of a full output, where it may have more: what has
    // been handed on moved out of the way, or the output doubled, up to
    // most_.  False when it may not, or without the memory.
    bool make_room();

    memory_note* note_;
    z_stream zs_{};
    bool started_ = false;
    bool ended_ = false;
    uint64_t need_ = 0;
    uint64_t inflated_ = 0;
    uint32_t adler_ = 1;
    const char* failure_ = nullptr;
    std::size_t out_at_ = 0, out_end_ = 0;  // the part of out_ not yet handed on
    // The output: made by start, FIRST_OUTPUT bytes or the rows' own
    // size where that is less (nothing is inflated into it past the rows).
    static constexpr std::size_t FIRST_OUTPUT = 32768;
    std::unique_ptr<uint8_t[]> out_;
    std::size_t out_size_ = 0;
    std::size_t most_ = FIRST_OUTPUT;
};

class image_data_view {
public:
    static constexpr uint64_t BLOCK = 65535;
    static constexpr uint64_t CHUNK_BLOCKS = 256;

    // The view of need bytes of rows; the length of its first chunk.
    uint32_t begin(uint64_t need);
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
    static uint64_t reach(uint64_t need, uint64_t end, uint64_t piece, bool* adler);

    // Up to n bytes of the view into out (fewer when the rows' data must be
    // inflated first, with data empty, at the Adler-32 until the stream has
    // ended well, or at the view's end); returns the count.
    std::size_t give(uint8_t* out, std::size_t n, image_data& data);

private:
    // A chunk's length: its blocks with their headers, the stream's header
    // before the first and its Adler-32 after the last.
    uint32_t chunk_length(uint64_t first, uint64_t blocks) const;

    // The header of the next block, the end of a chunk and the header of
    // the next, or the Adler-32 and the last chunk's checksum.
    void next_part(const image_data& data);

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

}  // namespace png_detail
