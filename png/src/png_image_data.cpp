/*
 * Inflates a PNG's zlib stream into a buffer, and wraps the rows in it again as stored deflate
 * blocks inside IDAT chunks made up as they are needed. Inflated bytes wait between out_at_ and
 * out_end_ and leave when give copies them and calls handed_on. The view holds no rows, just
 * counters and a 12-byte frame for the bytes around them, so give returns short when the output is
 * empty and its caller must inflate more. start comes before any inflating and begin before the
 * first give, both with the same need.
 */
#include "png_image_data.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace png_detail {

image_data::~image_data()
{
    if (started_)
        inflateEnd(&zs_);
}

bool image_data::start(uint64_t need)
{
    need_ = need;
    // With need 100 the buffer is 100 bytes and is not outgrown, as no more than need bytes go
    // into it; need 0 still gets one byte.
    out_size_ = static_cast<std::size_t>(std::min<uint64_t>(FIRST_OUTPUT, std::max<uint64_t>(need, 1)));
    out_.reset(new (std::nothrow) uint8_t[out_size_]);
    if (out_ == nullptr) {
        out_size_ = 0;
        note_->refused = true;
        return false;
    }
    zs_.zalloc = zlib_take;
    zs_.zfree = zlib_give;
    zs_.opaque = note_;
    // 0: the window the stream's header asks for, as libpng takes it.
    started_ = inflateInit2(&zs_, 0) == Z_OK;
    return started_;
}

void image_data::inflate_more()
{
    if (out_at_ == out_end_)
        out_at_ = out_end_ = 0;
    while (zs_.avail_in > 0 && !ended_ && failure_ == nullptr) {
        const bool rows = inflated_ < need_;
        if (rows && out_end_ == out_size_ && !make_room())
            break;  // the output is full: the rest waits
        // The room stops at the last row byte, so that a later turn tests for excess with one byte
        // into beyond. With need_ 40000 and an empty output of 32768 bytes, 32768 are asked for
        // first and 7232 once those are handed on.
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
        // zlib's running Adler-32 covers the output so far, so it is taken exactly at the last row
        // byte. With need_ 0 this does not run and adler_ stays 1, the Adler-32 of no bytes.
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

bool image_data::make_room()
{
    if (output_size() >= most_)
        return false;
    // Space already handed on is reclaimed before the buffer grows; memmove, since the two ranges
    // may overlap.
    if (out_at_ > 0) {
        std::memmove(out_.get(), out_.get() + out_at_, output_size());
        out_end_ -= out_at_;
        out_at_ = 0;
        return true;
    }
    // The unread bytes fill the whole buffer here and are fewer than most_, so size is larger than
    // before: with most_ 100000, 32768 grows to 65536, then to 100000.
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

uint32_t image_data_view::begin(uint64_t need)
{
    need_ = need;
    blocks_left_ = (need + BLOCK - 1) / BLOCK;
    chunk_blocks_ = std::min(CHUNK_BLOCKS, blocks_left_);
    frame_[0] = 0x78, frame_[1] = 0x01;  // deflate, a 32 kB window, no dictionary
    frame_at_ = 0, frame_end_ = 2;
    active_ = true;
    return chunk_length(0, chunk_blocks_);
}

// Worked out from need alone, without a live view; end must be at least 1. With need 1000, end 300
// and piece 256, byte 299 lies at 306 in the chunk (2 + 5 + 299) and its piece ends at 512, which
// less the 7 header bytes makes 505 row bytes. A piece that ends inside a block's header adds none
// for that block.
uint64_t image_data_view::reach(uint64_t need, uint64_t end, uint64_t piece, bool* adler)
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

std::size_t image_data_view::give(uint8_t* out, std::size_t n, image_data& data)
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

// With need 70000 the one chunk has blocks of 65535 and 4465 bytes: 2 + 5 * 2 + 70000 + 4 = 70016.
uint32_t image_data_view::chunk_length(uint64_t first, uint64_t blocks) const
{
    const uint64_t total = (need_ + BLOCK - 1) / BLOCK;
    const uint64_t bytes = std::min(need_, (first + blocks) * BLOCK) - first * BLOCK;
    return static_cast<uint32_t>((first == 0 ? 2 : 0) + 5 * blocks + bytes + (first + blocks == total ? 4 : 0));
}

namespace {

void put32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24), p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8), p[3] = static_cast<uint8_t>(v);
}

}  // namespace

// give calls this once both the frame and the current block are used up. done_ is therefore set
// one call after the Adler-32, when those 8 bytes have been copied out.
void image_data_view::next_part(const image_data& data)
{
    frame_at_ = 0;
    if (chunk_blocks_ > 0) {
        const uint64_t size = std::min(BLOCK, need_ - blocks_begun_ * BLOCK);
        --chunk_blocks_, --blocks_left_, ++blocks_begun_;
        frame_[0] = blocks_left_ == 0 ? 1 : 0;  // the last block, or not; stored
        // The length and its complement, low byte first: 4465 becomes 71 11 8E EE in hexadecimal.
        frame_[1] = static_cast<uint8_t>(size), frame_[2] = static_cast<uint8_t>(size >> 8);
        frame_[3] = static_cast<uint8_t>(~size), frame_[4] = static_cast<uint8_t>(~size >> 8);
        frame_end_ = 5;
        block_left_ = size;
    } else if (blocks_left_ > 0) {
        chunk_blocks_ = std::min(CHUNK_BLOCKS, blocks_left_);
        // These four bytes close the chunk just given; the new chunk's length and type follow
        // them.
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

}  // namespace png_detail
