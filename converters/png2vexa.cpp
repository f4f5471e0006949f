// png2vexa: reads a PNG picture of four greys into a vexa image file.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "converter_main.h"
#include "host_file.h"
#include "png_bridge.h"
#include "tool_files.h"
#include "tool_main.h"
#include "tool_report.h"
#include "vexa.h"

namespace {

constexpr const char* HELP_BEFORE =
    "png2vexa reads a PNG picture of four greys into a vexa image: 255 is level\n"
    "0 (white), 170 level 1, 85 level 2 and 0 level 3 (black).  The picture,\n"
    "divided by the scale, must be 48 x 48, 32 x 32 or 64 x 24 pixels.\n"
    "\n"
    "usage: png2vexa [options] png_file vexa_file\n"
    "  png_file     the PNG to read, of any kind (colours are taken as grey,\n"
    "               alpha laid over white); - is standard input\n"
    "  vexa_file    the vexa image to write, replaced whole once the picture\n"
    "               is read; - is standard output\n"
    "\n";

constexpr const char* HELP_AFTER =
    "\n"
    "Any other picture, a photograph or a drawing of any size, is for img2vexa.\n";

// The options, as --help lists them; -scale is checked first.
std::vector<tool_option> options(png_bridge_options* opt)
{
    return {
        tool_flag("r", &opt->reverse, "[-r]", "  -r           every level reversed\n"),
        tool_flag("quantise", &opt->quantise, "[-quantise]",
                  "  -quantise    each block the level nearest its mean grey, so that any\n"
                  "               grey is taken (otherwise each must be a level's)\n"),
        tool_number("scale", 1, PNG_BRIDGE_MAX_SCALE, &opt->scale, "[-scale:N]",
                    "  -scale:N     every N x N block one pixel, N from 1 to " + std::to_string(PNG_BRIDGE_MAX_SCALE) +
                        " (default 1)\n")
            .checked_at(-1),
    };
}

// The whole file, read as it comes (a pipe has no length to ask for), or
// its first PNG_BRIDGE_MAX_BYTES, which the decoder refuses as too large.
bool read_all(const char* file, std::vector<uint8_t>* bytes)
{
    const char* name = tool_file_label(file, true);
    const int fd = tool_open_read(file);  // a refusal is said there
    if (fd < 0)
        return false;
    constexpr int32_t CHUNK = 1 << 16;
    bool ok = true;
    for (;;) {
        const std::size_t at = bytes->size();
        if (at >= PNG_BRIDGE_MAX_BYTES)
            break;
        bytes->resize(at + CHUNK);
        errno = 0;
        const int32_t got = host_read(fd, bytes->data() + at, CHUNK);
        if (got < 0) {
            tool_report(TOOL_CANNOT_READ, name, errno != 0 ? std::strerror(errno) : nullptr);
            ok = false;
            break;
        }
        bytes->resize(at + static_cast<std::size_t>(got));
        if (got < CHUNK)
            break;
    }
    tool_close(fd);
    return ok;
}


// Everything is read and checked before the output is touched: a refused
// picture leaves the vexa file as it was.  tool_save_vexa writes it.
int convert(vexa_image* img, const png_bridge_options& opt, const char* in, const char* out)
{
    std::vector<uint8_t> png;
    if (!read_all(in, &png))
        return TOOL_FAILED;
    read_result r;
    if (!png_bridge_decode(png.data(), png.size(), tool_file_label(in, true), opt, img, &r)) {
        tool_report(r);
        return TOOL_FAILED;
    }
    return tool_save_vexa(img, out) ? TOOL_DONE : TOOL_FAILED;
}

}  // namespace

int main(int argc, char** argv)
{
    return converter_main(argc, argv, {"png2vexa", "png_file vexa_file", HELP_BEFORE, HELP_AFTER, options, convert, nullptr});
}
