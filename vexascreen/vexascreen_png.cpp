// png FILE [-scale:N] [-tall]: saves the visible area as an 8-bit grey PNG,
// one fixed grey per level.  The file is replaced whole (host_replace.h), so
// that a failed write never leaves half a picture nor harms the old file.
#include <string>
#include <vector>

#include "dos_out.h"
#include "tool_report.h"
#include "png_bridge.h"
#include "tool_files.h"
#include "tool_main.h"
#include "tool_options.h"
#include "vexa_screen.h"
#include "vexascreen.h"

namespace {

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
    const std::vector<uint8_t> pixels = vexa_screen_greys(&v.rows[0][0], VS_ROW_BYTES, scale, tall, &width, &height);
    return write_png(path, pixels, width, height);
}
