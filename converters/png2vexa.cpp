// png2vexa: reads a PNG picture of four greys into a vexa image file.
#include <vector>

#include "converter_main.h"
#include "dos_out.h"
#include "host_file.h"
#include "png_bridge.h"
#include "tool_main.h"
#include "vexa.h"

namespace {

constexpr const char* USAGE = "usage: %s [-r] [-quantise] [-scale:N] png_file vexa_file\n";

// A PNG of a vexa image is small: even at the largest scale with 16-bit
// RGBA and no compression it stays far below this.
constexpr std::size_t MAX_PNG_BYTES = 64u << 20;

// The whole file, read as it comes (a pipe has no length to ask for).
bool read_all(const char* name, std::vector<uint8_t>* bytes)
{
    const int fd = host_open_read(name);
    if (fd < 0) {
        plat_report(PLAT_CANNOT_OPEN, name);
        return false;
    }
    constexpr int32_t CHUNK = 1 << 16;
    bool ok = true;
    for (;;) {
        const std::size_t at = bytes->size();
        if (at >= MAX_PNG_BYTES) {
            plat_printf(PLAT_STDERR, "%s is too large for the PNG of a vexa image\n", name);
            ok = false;
            break;
        }
        bytes->resize(at + CHUNK);
        const int32_t got = host_read(fd, bytes->data() + at, CHUNK);
        if (got < 0) {
            plat_report(PLAT_CANNOT_READ, name);
            ok = false;
            break;
        }
        bytes->resize(at + static_cast<std::size_t>(got));
        if (got < CHUNK)
            break;
    }
    host_close(fd);
    return ok;
}


// Everything is read and checked before the output is touched: a refused
// picture leaves the vexa file as it was.  vexa_save writes it.
int convert(vexa_image* img, const png_bridge_options& opt, const char* in, const char* out)
{
    std::vector<uint8_t> png;
    if (read_all(in, &png) && png_bridge_decode(png.data(), png.size(), in, opt, img) && vexa_save(img, out))
        return TOOL_DONE;
    return TOOL_FAILED;
}

}  // namespace

int main(int argc, char** argv) { return converter_main(argc, argv, USAGE, true, convert); }
