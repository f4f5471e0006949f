// The screen primitives on arbitrary operations and coordinates, against a
// model of the screen layout; nothing outside the window is ever touched.
#include <cstring>
#include <vector>

#include "fuzz_io.h"
#include "gr.h"
#include "support/guarded_window.h"

namespace {

uint16_t offset(uint16_t x, int16_t y) { return static_cast<uint16_t>(static_cast<uint16_t>(y) * 256u + (x >> 2)); }

void model_pset(std::vector<uint8_t>& w, uint16_t x, int16_t y, uint8_t level)
{
    uint8_t& b = w[offset(x, y)];
    int shift = 2 * (x & 3);
    b = static_cast<uint8_t>((b & ~(3 << shift)) | ((level & 3) << shift));
}

void model_store(std::vector<uint8_t>& w, uint16_t x, int16_t y, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        w[static_cast<uint16_t>(offset(x, y) + i)] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t n)
{
    // The model stays equal to the window from one input to the next (each
    // input ends by checking that), so it is made once.
    static guarded_window screen;
    static std::vector<uint8_t> model(screen.window(), screen.window() + GR_WINDOW_BYTES);
    static gr_screen target = {screen.window()};
    gr_screen* s = &target;
    // At most MAX_OPS operations an input: more of them find nothing that
    // fewer would not, and cost time on every input.
    constexpr size_t MAX_OPS = 64;
    if (n > 10 * MAX_OPS)
        n = 10 * MAX_OPS;
    for (size_t at = 0; at + 10 <= n; at += 10) {
        const uint8_t* op = data + at;
        auto x = static_cast<uint16_t>(op[1] | op[2] << 8);
        auto y = static_cast<int16_t>(op[3] | op[4] << 8);
        uint32_t value = static_cast<uint32_t>(op[5]) | op[6] << 8 | op[7] << 16 | static_cast<uint32_t>(op[8]) << 24;
        switch (op[0] % 6) {
        case 0:
            gr_screen_pset(s, x, y, op[5]);
            model_pset(model, x, y, op[5]);
            break;
        case 1:
            gr_screen_put_byte(s, x, y, op[5]);
            model_store(model, x, y, op[5], 1);
            break;
        case 2:
            gr_screen_put_word(s, x, y, static_cast<uint16_t>(value));
            model_store(model, x, y, value & 0xFFFF, 2);
            break;
        case 3:
            gr_screen_put_dword(s, x, y, value);
            model_store(model, x, y, value, 4);
            break;
        case 4: {
            // Boxes of up to 64 x 64 pixels anywhere, empty ones included.
            auto x1 = static_cast<int16_t>(x), y1 = y;
            auto x2 = static_cast<int16_t>(x1 + (op[6] & 0x7F) - 16);
            auto y2 = static_cast<int16_t>(y1 + (op[7] & 0x7F) - 16);
            if (x2 - x1 > 64 || y2 - y1 > 64)
                break;
            gr_screen_box(s, x1, y1, x2, y2, op[9]);
            for (int32_t yy = y1; yy <= y2; ++yy)
                for (int32_t xx = x1; xx <= x2; ++xx)
                    model_pset(model, static_cast<uint16_t>(xx), static_cast<int16_t>(yy), op[9]);
            break;
        }
        case 5:
            if (op[9] != 0x5A)
                break;  // rare: a whole-screen fill
            gr_screen_clear(s, op[5]);
        {
            // Every row holds the 32-bit pattern of the level, as it is.
            uint8_t row[GR_WIDTH / 4];
            const uint32_t pattern = op[5] * 0x55555555u;
            for (int i = 0; i < GR_WIDTH / 4; ++i)
                row[i] = static_cast<uint8_t>(pattern >> (8 * (i % 4)));
            for (int yy = 0; yy < GR_HEIGHT; ++yy)
                std::memcpy(&model[offset(0, static_cast<int16_t>(yy))], row, sizeof row);
        }
            break;
        }
    }
    FUZZ_CHECK(screen.guards_intact());
    FUZZ_CHECK(std::memcmp(model.data(), screen.window(), GR_WINDOW_BYTES) == 0);
    return 0;
}
