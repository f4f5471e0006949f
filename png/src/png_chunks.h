// The walk of a PNG's chunks after its signature, fed its bytes in pieces
// of any size: every chunk up to IEND must have a name (four letters, and a
// length below 2^31) and its checksum; what follows IEND is not looked at.
// A chunk without a name counts as one only where the four bytes of a
// checksum could follow its header; before that it is a file cut short.
//
//     chunk_walk walk;
//     switch (walk.feed(bytes, n, &data)) {   // IDAT contents to the image data too
//     case chunk_walk::GOING: ...             // the file must go on
//     case chunk_walk::ENDED: ...             // IEND whole
//     case chunk_walk::NO_NAME: ...
//     case chunk_walk::BAD_CHECKSUM: ...      // walk.type() names the chunk
//     }
#pragma once

#include <cstddef>
#include <cstdint>

#include <zlib.h>

#include "png_image_data.h"

namespace png_detail {

// The big-endian 32-bit number at p.
inline uint32_t be32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

class chunk_walk {
public:
    enum result { GOING, ENDED, NO_NAME, BAD_CHECKSUM };

    // Walks the n bytes, the contents of IDAT chunks through data as well
    // (when it is not null), and each chunk's name: GOING while the file
    // must go on, ENDED once IEND is whole, or the problem, at the first
    // byte that shows it.
    result feed(const uint8_t* p, std::size_t n, image_data* data);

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

}  // namespace png_detail
