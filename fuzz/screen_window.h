// A screen window with guard bytes on both sides, for checking that nothing
// is ever written outside its 65,536 bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_io.h"
#include "gr.h"

struct guarded_window {
    static constexpr std::size_t GUARD = 4096;
    static constexpr uint8_t FILL = 0xA5;
    std::vector<uint8_t> bytes = std::vector<uint8_t>(GR_WINDOW_BYTES + 2 * GUARD, FILL);
    uint8_t* window() { return bytes.data() + GUARD; }
    void check_guards() const
    {
        static const std::vector<uint8_t> fill(GUARD, FILL);
        FUZZ_CHECK(std::memcmp(bytes.data(), fill.data(), GUARD) == 0);
        FUZZ_CHECK(std::memcmp(bytes.data() + GUARD + GR_WINDOW_BYTES, fill.data(), GUARD) == 0);
    }
};
