/*
 * Walks a PNG's chunks as a state machine that can pause at any byte and resume on the next call.
 * Each turn of the loop consumes what the current stage can use; a header or checksum split
 * between calls gathers in part_ until whole. A header leads to data, or straight to the checksum
 * when the length is 0, then to the next header until IEND.
 */
#include "png_chunks.h"

#include <algorithm>
#include <cstring>

namespace png_detail {

namespace {

bool is_letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

chunk_walk::result chunk_walk::feed(const uint8_t* p, std::size_t n, image_data* data)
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
                    // The checksum covers the type and the data but not the length, so it starts
                    // at part_ + 4.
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
            // With left_ at 10 and n at 4, take is 4 and left_ falls to 6, so the stage holds for
            // the next call.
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
    // Reached with n of 0 too, where a finished walk must still answer ENDED.
    return stage_ == stage::done ? ENDED : GOING;
}

}  // namespace png_detail
