// The bytes of an input handed to a reader that asks for them: all it asks
// for at once, or a few at a time, so that a reader is fuzzed at every place
// where its input may stop short.  The JPEG and PNG reader targets read
// each input both ways.  The source is the target's own code, left out of
// the coverage that steers the fuzzer (FUZZ_UNTRACED, fuzz_io.h): it is
// called for every few bytes of an input, and only the reader it feeds is
// under test.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_io.h"

class trickled_bytes {
public:
    // piece 0: all that is asked for, as far as the input goes; else 1 to
    // piece bytes a call, in a pattern that the input's length sets.
    trickled_bytes(const uint8_t* data, std::size_t n, int32_t piece) : data_(data), n_(n), piece_(piece) {}

    FUZZ_UNTRACED int32_t read(uint8_t* buf, int32_t want)
    {
        std::size_t k = std::min(static_cast<std::size_t>(want), n_ - at_);
        if (piece_ > 0)
            k = std::min(k, static_cast<std::size_t>(1 + (turn_++ * 7 + n_) % static_cast<uint32_t>(piece_)));
        std::memcpy(buf, data_ + at_, k);
        at_ += k;
        return static_cast<int32_t>(k);
    }

private:
    const uint8_t* data_;
    std::size_t n_;
    int32_t piece_;
    std::size_t at_ = 0;
    uint32_t turn_ = 0;
};
