// Pixel, byte and rectangle writes, and the screen fill.
#include "gr.h"

#include <atomic>
#include <cstring>

namespace {

inline uint16_t byte_offset(uint16_t x, int16_t y)
{
    return static_cast<uint16_t>(static_cast<uint16_t>(y) * GR_PITCH + (x >> 2));
}

// Stores bytes one by one from offset on, wrapping at the end of the window.
inline void store(uint16_t offset, uint32_t value, int bytes)
{
    uint8_t* w = gr_window();
    for (int i = 0; i < bytes; ++i) {
        w[static_cast<uint16_t>(offset + i)] = static_cast<uint8_t>(value);
        value >>= 8;
    }
}

}  // namespace

void gr_pset(uint16_t x, int16_t y, uint8_t level)
{
    uint8_t* cell = gr_window() + byte_offset(x, y);
    const unsigned shift = 2u * (x & 3u);
    const auto keep = static_cast<uint8_t>(~(3u << shift));
    const auto bits = static_cast<uint8_t>((level & 3u) << shift);
    // One read and one write of the byte, made atomic so that programs
    // drawing into the same screen at once never lose each other's pixels.
    std::atomic_ref<uint8_t> byte(*cell);
    uint8_t old = byte.load(std::memory_order_relaxed);
    while (!byte.compare_exchange_weak(old, static_cast<uint8_t>((old & keep) | bits), std::memory_order_relaxed)) {
    }
}

uint8_t gr_pget(uint16_t x, int16_t y)
{
    std::atomic_ref<uint8_t> byte(gr_window()[byte_offset(x, y)]);
    return static_cast<uint8_t>((byte.load(std::memory_order_relaxed) >> (2u * (x & 3u))) & 3u);
}

void gr_put_byte(uint16_t x, int16_t y, uint8_t value) { store(byte_offset(x, y), value, 1); }
void gr_put_word(uint16_t x, int16_t y, uint16_t value) { store(byte_offset(x, y), value, 2); }
void gr_put_dword(uint16_t x, int16_t y, uint32_t value) { store(byte_offset(x, y), value, 4); }

void gr_box(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t level)
{
    for (int32_t y = y1; y <= y2; ++y) {
        for (int32_t x = x1; x <= x2; ++x)
            gr_pset(static_cast<uint16_t>(x), static_cast<int16_t>(y), level);
    }
}

void gr_clear(uint8_t level)
{
    const uint32_t pattern = static_cast<uint32_t>(level) * 0x55555555u;
    // The first row is filled 16 pixels a store; every other row is a copy
    // of it, which the compiler turns into wide stores.
    gr_put_dword(0, 0, pattern);
    for (int16_t x = 16; x < GR_WIDTH; x = static_cast<int16_t>(x + 16))
        gr_put_dword(static_cast<uint16_t>(x), 0, pattern);
    uint8_t* w = gr_window();
    for (int32_t y = 1; y < GR_HEIGHT; ++y)
        std::memcpy(w + y * GR_PITCH, w, GR_WIDTH / 4);
}
