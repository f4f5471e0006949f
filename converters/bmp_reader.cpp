// BMP through SDL2: the header checked here, the pixels read by
// SDL_LoadBMP_RW from memory and made RGBA by SDL_ConvertSurfaceFormat.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "bmp_reader.h"
#include "read_limits.h"

namespace {

uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

constexpr uint32_t BI_RGB = 0, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

struct surface_deleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// The bytes SDL's surface of the file takes a pixel: 1, 4 and 8 bits
// become 8, the rest as stored.
uint64_t surface_bytes(uint32_t bits) { return bits <= 8 ? 1 : (bits + 7) / 8; }

}  // namespace

bool bmp_read_rows(const decoded_read_fn& read, const char* name, const decoded_rows& rows, read_result* r)
{
    std::vector<uint8_t> bytes;
    if (!decoded_read_all(read, name, &bytes, r))
        return false;
    if (rows.frame > 1) {
        *r = decoded_no_frame(name, 1, rows.frame);
        return false;
    }
    // The file header (14 bytes) and the bitmap header's size.
    if (bytes.size() < 18 || bytes.size() < 14 + static_cast<uint64_t>(le32(&bytes[14]))) {
        *r = read_failed(read_status::truncated, name, "BMP");
        return false;
    }
    const uint32_t header = le32(&bytes[14]);
    uint64_t width = 0, height = 0;
    uint32_t bits = 0, compression = BI_RGB;
    if (header == 12) {
        width = le16(&bytes[18]);
        height = le16(&bytes[20]);
        bits = le16(&bytes[24]);
    } else if (header >= 16) {
        const int64_t w = static_cast<int32_t>(le32(&bytes[18]));
        const int64_t h = static_cast<int32_t>(le32(&bytes[22]));
        width = static_cast<uint64_t>(std::llabs(w));
        height = static_cast<uint64_t>(std::llabs(h));
        bits = le16(&bytes[28]);
        if (header >= 20)
            compression = le32(&bytes[30]);
    } else {
        *r = read_failed(read_status::damaged, name, "BMP");
        read_set_detail(r, "a bitmap header of %lu bytes", static_cast<unsigned long>(header));
        return false;
    }
    if (width * height > READ_MAX_PIXELS) {
        *r = read_too_large(name, width, height, (std::to_string(READ_MAX_PIXELS) + " pixels").c_str());
        return false;
    }
    if (width * height * (surface_bytes(bits) + 4) > READ_MAX_MEMORY) {
        *r = read_too_much_memory(name);
        return false;
    }
    // Uncompressed rows, each padded to 4 bytes, must all be in the file.
    if ((compression == BI_RGB || compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) && bits > 0 &&
        bits <= 32) {
        const uint64_t row = (width * bits + 31) / 32 * 4;
        if (le32(&bytes[10]) + row * height > bytes.size()) {
            *r = read_failed(read_status::truncated, name, "BMP");
            return false;
        }
    }

    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (rw == nullptr) {
        *r = read_failed(read_status::out_of_memory, name);
        return false;
    }
    std::unique_ptr<SDL_Surface, surface_deleter> loaded(SDL_LoadBMP_RW(rw, 1));
    if (loaded == nullptr) {
        *r = read_failed(read_status::damaged, name, "BMP");
        read_set_detail(r, "%s", SDL_GetError());
        return false;
    }
    bytes = {};
    const std::unique_ptr<SDL_Surface, surface_deleter> rgba(
        SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    loaded.reset();
    if (rgba == nullptr) {
        *r = read_failed(read_status::out_of_memory, name);
        return false;
    }
    const uint32_t w = static_cast<uint32_t>(rgba->w), h = static_cast<uint32_t>(rgba->h);
    if (!rows.on_size(w, h)) {
        *r = read_failed(read_status::stopped, name);
        return false;
    }
    std::vector<uint16_t> out(static_cast<std::size_t>(w) * 4);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* in = static_cast<const uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch;
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<uint16_t>(in[i] * 257);
        rows.on_row(y, out.data());
    }
    return true;
}
