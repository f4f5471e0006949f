// png FILE [-scale:N] [-tall]: saves the visible area as an 8-bit grey PNG,
// one fixed grey per level.  The file is replaced whole (host_replace.h), so
// that a failed write never leaves half a picture nor harms the old file.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "dos_out.h"
#include "tool_report.h"
#include "png_bridge.h"
#include "tool_files.h"
#include "tool_main.h"
#include "tool_options.h"
#include "vexascreen.h"

namespace {

// The greys of the four pixels of every screen byte, leftmost first.
constexpr auto GREYS_OF = vexa_byte_table<uint8_t>(VS_GREY);

// The picture: each screen pixel as a scale x scale block, or scale wide and
// 2 x scale high when every row is drawn twice.
std::vector<uint8_t> grey_picture(const vs_visible& v, int scale, bool tall, int* width, int* height)
{
    const int row_repeat = tall ? 2 * scale : scale;
    *width = GR_WIDTH * scale;
    *height = GR_HEIGHT * row_repeat;
    std::vector<uint8_t> pixels(static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height));
    for (int y = 0; y < GR_HEIGHT; ++y) {
        uint8_t* first = &pixels[static_cast<std::size_t>(y) * row_repeat * *width];
        for (int b = 0; b < VS_ROW_BYTES; ++b) {
            const std::array<uint8_t, 4>& greys = GREYS_OF[v.rows[y][b]];
            if (scale == 1) {
                std::memcpy(first + 4 * b, greys.data(), 4);
            } else {
                for (int k = 0; k < 4; ++k)
                    std::memset(first + (4 * b + k) * scale, greys[static_cast<std::size_t>(k)],
                                static_cast<std::size_t>(scale));
            }
        }
        for (int r = 1; r < row_repeat; ++r)
            std::memcpy(first + static_cast<std::size_t>(r) * *width, first, static_cast<std::size_t>(*width));
    }
    return pixels;
}

// Encodes the PNG in memory, then writes it through the replace service, so
// that a failed write never leaves half a picture ("-" is standard
// output).  On failure the message is on standard error.
bool write_png(const char* path, const std::vector<uint8_t>& pixels, int width, int height)
{
    std::vector<uint8_t> encoded;
    std::string why;
    if (!png_bridge_encode_grey(pixels.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                static_cast<std::size_t>(width), 8, &encoded, &why)) {
        tool_report(TOOL_CANNOT_WRITE, tool_file_label(path, false), why.c_str());
        return false;
    }
    return tool_write_file(path, encoded.data(), static_cast<int32_t>(encoded.size()));
}

}  // namespace

int vs_png(arg_set* args)
{
    int scale = 1;
    bool tall = false;
    const tool_option options[] = {tool_number("scale", 1, PNG_BRIDGE_MAX_SCALE, &scale), tool_flag("tall", &tall)};
    if (!tool_read_options(args, options, "png"))
        return TOOL_USAGE;
    if (args_count(args) != 2) {
        plat_puts(PLAT_STDERR, "png: give one file name\n");
        return TOOL_USAGE;
    }

    vs_visible v;
    if (!vs_read_screen(&v))
        return TOOL_FAILED;
    return vs_save_png(args_param(args, 2), v, scale, tall) ? TOOL_DONE : TOOL_FAILED;
}

bool vs_save_png(const char* path, const vs_visible& v, int scale, bool tall)
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels = grey_picture(v, scale, tall, &width, &height);
    return write_png(path, pixels, width, height);
}
