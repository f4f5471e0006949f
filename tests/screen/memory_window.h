// A 64 KB screen window for tests, with guard bytes on both sides so that a
// store outside the window shows up, and small readers of its pixels.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "gr.h"

class memory_window {
public:
    static constexpr int GUARD = 4096;
    static constexpr uint8_t GUARD_BYTE = 0xA5;

    memory_window() : bytes_(GR_WINDOW_BYTES + 2 * GUARD, GUARD_BYTE)
    {
        fill(0);
        gr_set_window(window());
    }
    ~memory_window() { gr_set_window(nullptr); }
    memory_window(const memory_window&) = delete;
    memory_window& operator=(const memory_window&) = delete;

    uint8_t* window() { return bytes_.data() + GUARD; }
    uint8_t& at(int32_t offset) { return window()[offset]; }

    void fill(uint8_t value)
    {
        for (int32_t i = 0; i < GR_WINDOW_BYTES; ++i)
            window()[i] = value;
    }
    void fill_random(uint32_t seed)
    {
        std::mt19937 rng(seed);
        for (int32_t i = 0; i < GR_WINDOW_BYTES; ++i)
            window()[i] = static_cast<uint8_t>(rng());
    }
    std::vector<uint8_t> snapshot() { return {window(), window() + GR_WINDOW_BYTES}; }

    // Offsets whose byte differs from the snapshot.
    std::vector<int32_t> changed_since(const std::vector<uint8_t>& before)
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < GR_WINDOW_BYTES; ++i) {
            if (window()[i] != before[static_cast<size_t>(i)])
                out.push_back(i);
        }
        return out;
    }

    // True while every guard byte still holds its fill.
    bool guards_intact() const
    {
        for (int i = 0; i < GUARD; ++i) {
            if (bytes_[static_cast<size_t>(i)] != GUARD_BYTE ||
                bytes_[static_cast<size_t>(GUARD + GR_WINDOW_BYTES + i)] != GUARD_BYTE)
                return false;
        }
        return true;
    }

private:
    std::vector<uint8_t> bytes_;
};
