// Whether a capture of the window (xwd's file of it) shows the screen file:
// every screen pixel a square of zoom x zoom pixels (zoom x 2 zoom with
// -tall) in its level's grey, and the window exactly the size of the view.
//
// Usage: vexa_xwd_check CAPTURE.xwd SCREEN ZOOM TALL(0|1)
// Status 0 when it does, 1 when it does not (the first wrong pixel and the
// count on standard output), 2 when a file cannot be read or is no capture
// of 24 or 32 bits a pixel.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const int GREY[4] = {255, 170, 85, 0};

std::vector<uint8_t> read_all(const char* name)
{
    std::ifstream f(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

uint32_t be32(const std::vector<uint8_t>& b, std::size_t at)
{
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
           static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

// The screen's level at (x, y): 256 bytes a row, four pixels a byte, the
// leftmost in the low bits.
int level(const std::vector<uint8_t>& screen, int x, int y)
{
    const uint8_t byte = screen[static_cast<std::size_t>(y * 256 + x / 4)];
    return (byte >> (2 * (x % 4))) & 3;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fputs("usage: vexa_xwd_check CAPTURE.xwd SCREEN ZOOM TALL\n", stderr);
        return 2;
    }
    const std::vector<uint8_t> xwd = read_all(argv[1]), screen = read_all(argv[2]);
    const int zoom = std::atoi(argv[3]), rows = std::atoi(argv[4]) != 0 ? 2 : 1;
    if (screen.size() != 65536) {
        std::printf("%s is no screen file\n", argv[2]);
        return 2;
    }
    if (xwd.size() < 100 || be32(xwd, 4) != 7) {
        std::printf("%s is no capture of xwd\n", argv[1]);
        return 2;
    }
    // The header: CARD32 fields, big-endian.
    const uint32_t header = be32(xwd, 0), format = be32(xwd, 8), width = be32(xwd, 16), height = be32(xwd, 20);
    const uint32_t byte_order = be32(xwd, 28), bits = be32(xwd, 44), line = be32(xwd, 48);
    const uint32_t red_mask = be32(xwd, 56), green_mask = be32(xwd, 60), blue_mask = be32(xwd, 64);
    const uint32_t colours = be32(xwd, 76);
    const std::size_t data = header + 12u * colours;
    if (format != 2 || (bits != 32 && bits != 24) || data + std::size_t{line} * height > xwd.size()) {
        std::printf("%s: a capture of %u bits a pixel, format %u, that this check does not read\n", argv[1], bits,
                    format);
        return 2;
    }
    const uint32_t want_width = 640u * static_cast<uint32_t>(zoom), want_height = 240u * static_cast<uint32_t>(zoom * rows);
    if (width != want_width || height != want_height) {
        std::printf("the window is %ux%u, not %ux%u\n", width, height, want_width, want_height);
        return 1;
    }
    auto channel = [](uint32_t pixel, uint32_t mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<int>((pixel >> shift) & mask) * 255 / static_cast<int>(mask == 0 ? 1 : mask);
    };
    long wrong = 0;
    std::string first;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const std::size_t at = data + std::size_t{y} * line + std::size_t{x} * (bits / 8);
            uint32_t pixel = 0;
            for (uint32_t k = 0; k < bits / 8; ++k) {
                const uint32_t b = xwd[at + k];
                pixel |= byte_order == 0 ? b << (8 * k) : b << (8 * (bits / 8 - 1 - k));
            }
            const int l = level(screen, static_cast<int>(x) / zoom, static_cast<int>(y) / (zoom * rows));
            const int r = channel(pixel, red_mask), g = channel(pixel, green_mask), b = channel(pixel, blue_mask);
            if (r != GREY[l] || g != GREY[l] || b != GREY[l]) {
                if (wrong++ == 0)
                    first = "window pixel " + std::to_string(x) + "," + std::to_string(y) + " is " + std::to_string(r) +
                            "/" + std::to_string(g) + "/" + std::to_string(b) + ", where level " + std::to_string(l) +
                            " is " + std::to_string(GREY[l]);
            }
        }
    }
    if (wrong != 0) {
        std::printf("%s (%ld pixels wrong)\n", first.c_str(), wrong);
        return 1;
    }
    return 0;
}
