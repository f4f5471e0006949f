// A 64 KB screen window in memory with guard bytes on both sides, so that a
// store outside the window shows up; for the tests and the fuzz targets.
//
//     guarded_window screen;             every byte, window and guards, 0xA5
//     gr_set_window(screen.window());
//     ... draw ...
//     check(screen.guards_intact());
//
// memory_window is the tests' form of it: the window starts at 0, is the
// screen module's window for as long as the object lives, and has small
// readers of its bytes.  Needs gr.h for the window's size and nothing from
// a test framework.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "gr.h"

class guarded_window {
public:
    static constexpr int32_t GUARD = 4096;
    static constexpr uint8_t GUARD_BYTE = 0xA5;

    guarded_window() : bytes_(static_cast<size_t>(GR_WINDOW_BYTES + 2 * GUARD), GUARD_BYTE) {}

    uint8_t* window() { return bytes_.data() + GUARD; }

    // True while every guard byte still holds its fill.
    bool guards_intact() const
    {
        static const std::vector<uint8_t> fill(GUARD, GUARD_BYTE);
        return std::memcmp(bytes_.data(), fill.data(), GUARD) == 0 &&
               std::memcmp(bytes_.data() + GUARD + GR_WINDOW_BYTES, fill.data(), GUARD) == 0;
    }

private:
    std::vector<uint8_t> bytes_;
};

class memory_window : public guarded_window {
public:
    memory_window()
    {
        fill(0);
        gr_set_window(window());
    }
    ~memory_window() { gr_set_window(nullptr); }
    memory_window(const memory_window&) = delete;
    memory_window& operator=(const memory_window&) = delete;

    uint8_t& at(int32_t offset) { return window()[offset]; }

    void fill(uint8_t value) { std::memset(window(), value, GR_WINDOW_BYTES); }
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
};
