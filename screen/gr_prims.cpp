// Pixel, byte and rectangle writes, and the screen fill.
#include "gr.h"

#include <cstring>

#include "gr_atomic.h"

namespace {

inline uint16_t byte_offset(uint16_t x, int16_t y)
{
    return static_cast<uint16_t>(static_cast<uint16_t>(y) * GR_PITCH + (x >> 2));
}

// Stores bytes one by one from offset on, wrapping at the end of the window.
// Plain stores: the byte, word and dword puts write whole bytes that no
// other pixel shares, as the machine's own moves do, and draw nothing that
// the programs put into a shared screen (they draw rows and pixels).
inline void store(uint8_t* w, uint16_t offset, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        w[static_cast<uint16_t>(offset + i)] = static_cast<uint8_t>(value);
        value >>= 8;
    }
}

// The screen is a shared file mapping: the first write to each of its pages
// costs the file system a page fault and makes the page dirty, to be written
// back later.  So a byte is written only when it changes, and drawing a
// picture over itself writes nothing.

// Replaces the bits of mask in the byte with those of bits.  One read and one
// write of the byte, made atomic so that programs drawing into the same
// screen at once never lose each other's pixels.
inline void merge(uint8_t* cell, uint8_t bits, uint8_t mask)
{
    gr_atomic_byte byte(*cell);
    uint8_t old = byte.load();
    for (;;) {
        const auto now = static_cast<uint8_t>((old & ~mask) | (bits & mask));
        if (now == old || byte.compare_exchange_weak(old, now))
            return;
    }
}

// Puts a whole byte, atomically: another program reading or merging into it
// sees the old byte or the new one.
inline void put(uint8_t* cell, uint8_t value)
{
    gr_atomic_byte byte(*cell);
    if (byte.load() != value)
        byte.store(value);
}

}  // namespace

void gr_screen_pset(gr_screen* s, uint16_t x, int16_t y, uint8_t level)
{
    const unsigned shift = 2u * (x & 3u);
    merge(s->window + byte_offset(x, y), static_cast<uint8_t>((level & 3u) << shift),
          static_cast<uint8_t>(3u << shift));
}

void gr_screen_put_row(gr_screen* screen, uint16_t x, int16_t y, const uint8_t* bytes, int32_t n, uint8_t flip)
{
    if (n <= 0)
        return;
    uint8_t* w = screen->window;
    // Screen byte k of the row holds the last pixels of image byte k - 1 and
    // the first of image byte k; with the row starting s pixels into its
    // first screen byte, that is s and 4 - s pixels.  Columns wrap in 16 bits
    // (16,384 bytes) and offsets at the end of the window, as every screen
    // coordinate does; a row that crosses neither has its n + 1 screen bytes
    // one after another.
    const unsigned s = x & 3u;
    const uint16_t first = static_cast<uint16_t>(x >> 2);
    const uint16_t start = byte_offset(x, y);
    const bool straight = first + n < 0x4000 && start + n < GR_WINDOW_BYTES;
    auto cell = [&](int32_t k) {
        return straight ? w + start + k : w + byte_offset(static_cast<uint16_t>(((first + k) & 0x3FFF) << 2), y);
    };
    if (s == 0) {
        if (straight) {
            uint8_t* out = w + start;
            for (int32_t k = 0; k < n; ++k)
                put(out + k, static_cast<uint8_t>(bytes[k] ^ flip));
        } else {
            for (int32_t k = 0; k < n; ++k)
                put(cell(k), static_cast<uint8_t>(bytes[k] ^ flip));
        }
        return;
    }
    const unsigned up = 2u * s;
    const unsigned down = 8u - up;
    const unsigned flip2 = flip * 0x101u;
    uint8_t prev = static_cast<uint8_t>(bytes[0] ^ flip);
    merge(cell(0), static_cast<uint8_t>(prev << up), static_cast<uint8_t>(0xFFu << up));
    // Each middle screen byte is the two image bytes it straddles, shifted.
    auto middle = [&](int32_t k) {
        const unsigned pair = (static_cast<unsigned>(bytes[k - 1]) | static_cast<unsigned>(bytes[k]) << 8) ^ flip2;
        return static_cast<uint8_t>(pair >> down);
    };
    if (straight) {
        uint8_t* out = w + start;
        for (int32_t k = 1; k < n; ++k)
            put(out + k, middle(k));
    } else {
        for (int32_t k = 1; k < n; ++k)
            put(cell(k), middle(k));
    }
    prev = static_cast<uint8_t>(bytes[n - 1] ^ flip);
    merge(cell(n), static_cast<uint8_t>(prev >> down), static_cast<uint8_t>(0xFFu >> down));
}

uint8_t gr_screen_pget(const gr_screen* s, uint16_t x, int16_t y)
{
    const gr_atomic_byte byte(s->window[byte_offset(x, y)]);
    return static_cast<uint8_t>((byte.load() >> (2u * (x & 3u))) & 3u);
}

void gr_screen_put_byte(gr_screen* s, uint16_t x, int16_t y, uint8_t value)
{
    store(s->window, byte_offset(x, y), value, 1);
}
void gr_screen_put_word(gr_screen* s, uint16_t x, int16_t y, uint16_t value)
{
    store(s->window, byte_offset(x, y), value, 2);
}
void gr_screen_put_dword(gr_screen* s, uint16_t x, int16_t y, uint32_t value)
{
    store(s->window, byte_offset(x, y), value, 4);
}

void gr_screen_box(gr_screen* s, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t level)
{
    for (int32_t y = y1; y <= y2; ++y) {
        for (int32_t x = x1; x <= x2; ++x)
            gr_screen_pset(s, static_cast<uint16_t>(x), static_cast<int16_t>(y), level);
    }
}

void gr_screen_clear(gr_screen* s, uint8_t level)
{
    uint8_t* w = s->window;
    if (level <= 3) {
        // Every byte is four pixels of the level: the C library's fill.
        for (int32_t y = 0; y < GR_HEIGHT; ++y)
            std::memset(w + y * GR_PITCH, level * 0x55, GR_WIDTH / 4);
        return;
    }
    // Any other level is spread as the 32-bit pattern it makes, as the
    // machine's fill does.  The first row is filled 16 pixels a store; every
    // other row is a copy of it, which the compiler turns into wide stores.
    const uint32_t pattern = static_cast<uint32_t>(level) * 0x55555555u;
    gr_screen_put_dword(s, 0, 0, pattern);
    for (int16_t x = 16; x < GR_WIDTH; x = static_cast<int16_t>(x + 16))
        gr_screen_put_dword(s, static_cast<uint16_t>(x), 0, pattern);
    for (int32_t y = 1; y < GR_HEIGHT; ++y)
        std::memcpy(w + y * GR_PITCH, w, GR_WIDTH / 4);
}

// The default target's calls.
void gr_pset(uint16_t x, int16_t y, uint8_t level) { gr_screen_pset(&gr_default_screen, x, y, level); }
uint8_t gr_pget(uint16_t x, int16_t y) { return gr_screen_pget(&gr_default_screen, x, y); }
void gr_put_byte(uint16_t x, int16_t y, uint8_t value) { gr_screen_put_byte(&gr_default_screen, x, y, value); }
void gr_put_word(uint16_t x, int16_t y, uint16_t value) { gr_screen_put_word(&gr_default_screen, x, y, value); }
void gr_put_dword(uint16_t x, int16_t y, uint32_t value) { gr_screen_put_dword(&gr_default_screen, x, y, value); }
void gr_put_row(uint16_t x, int16_t y, const uint8_t* bytes, int32_t n, uint8_t flip)
{
    gr_screen_put_row(&gr_default_screen, x, y, bytes, n, flip);
}
void gr_box(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t level)
{
    gr_screen_box(&gr_default_screen, x1, y1, x2, y2, level);
}
void gr_clear(uint8_t level) { gr_screen_clear(&gr_default_screen, level); }
