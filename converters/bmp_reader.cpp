// BMP through SDL2: the header checked here, the pixels read by
// SDL_LoadBMP_RW from memory into a surface, whose fields (or palette) are
// widened here to 16 bits.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "bmp_reader.h"
#include "read_limits.h"

namespace {

uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

constexpr uint32_t BI_RGB = 0, BI_BITFIELDS = 3;

struct surface_deleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// The bytes SDL's surface of the file takes a pixel: 1, 4 and 8 bits
// become 8, the rest as stored.
uint64_t surface_bytes(uint32_t bits) { return bits <= 8 ? 1 : (bits + 7) / 8; }

// A pixel's value as SDL's surface holds it: 2 or 4 bytes in the host's
// order, 3 as SDL packs 24 bits.
uint32_t pixel_value(const uint8_t* p, int bytes)
{
    if (bytes == 3)
        return SDL_BYTEORDER == SDL_LIL_ENDIAN ? uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16
                                               : uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    if (bytes == 2) {
        uint16_t v = 0;
        std::memcpy(&v, p, 2);
        return v;
    }
    uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

// One component of a surface's pixels: its field, scaled exactly from its
// bits to 16 (SDL's own conversion takes 6 bits of 63 to 254, not 255).
// Without a field (alpha of a picture that has none), 65535.
struct channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t most = 0;  // the field's largest value

    uint16_t scaled(uint32_t pixel) const
    {
        if (most == 0)
            return 65535;
        const uint32_t v = (pixel & mask) >> shift;
        return static_cast<uint16_t>((uint64_t{v} * 65535 + most / 2) / most);
    }
};

channel channel_of(uint32_t mask, int shift, int loss)
{
    channel c;
    if (mask != 0) {
        c.mask = mask;
        c.shift = shift;
        c.most = (1u << (8 - loss)) - 1;
    }
    return c;
}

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
    if (compression > BI_BITFIELDS) {
        *r = read_failed(read_status::damaged, name, "BMP");
        read_set_detail(r, "its compression (%lu) is none that is read here", static_cast<unsigned long>(compression));
        return false;
    }
    if (width * height * surface_bytes(bits) > READ_MAX_MEMORY) {
        *r = read_too_much_memory(name);
        return false;
    }
    // Uncompressed rows, each padded to 4 bytes, must all be in the file.
    if ((compression == BI_RGB || compression == BI_BITFIELDS) && bits > 0 && bits <= 32) {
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
    const std::unique_ptr<SDL_Surface, surface_deleter> surface(SDL_LoadBMP_RW(rw, 1));
    if (surface == nullptr) {
        *r = read_failed(read_status::damaged, name, "BMP");
        decoded_set_reason(r, SDL_GetError());
        return false;
    }
    bytes = {};
    const uint32_t w = static_cast<uint32_t>(surface->w), h = static_cast<uint32_t>(surface->h);
    if (!rows.on_size(w, h)) {
        *r = read_failed(read_status::stopped, name);
        return false;
    }
    const SDL_PixelFormat* format = surface->format;
    const int pixel_bytes = format->BytesPerPixel;
    const channel channels[4] = {channel_of(format->Rmask, format->Rshift, format->Rloss),
                                 channel_of(format->Gmask, format->Gshift, format->Gloss),
                                 channel_of(format->Bmask, format->Bshift, format->Bloss),
                                 channel_of(format->Amask, format->Ashift, format->Aloss)};
    std::vector<uint16_t> out(static_cast<std::size_t>(w) * 4);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* in = static_cast<const uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch;
        for (uint32_t x = 0; x < w; ++x, in += pixel_bytes) {
            uint16_t* px = &out[4 * static_cast<std::size_t>(x)];
            if (format->palette != nullptr) {
                // 1, 4 and 8 bits: the entry's colour (an index past the
                // palette black).
                const SDL_Palette* palette = format->palette;
                const SDL_Color c = *in < palette->ncolors ? palette->colors[*in] : SDL_Color{0, 0, 0, 255};
                px[0] = static_cast<uint16_t>(c.r * 257), px[1] = static_cast<uint16_t>(c.g * 257);
                px[2] = static_cast<uint16_t>(c.b * 257), px[3] = static_cast<uint16_t>(c.a * 257);
                continue;
            }
            const uint32_t value = pixel_value(in, pixel_bytes);
            for (int c = 0; c < 4; ++c)
                px[c] = channels[c].scaled(value);
        }
        rows.on_row(y, out.data());
    }
    return true;
}
