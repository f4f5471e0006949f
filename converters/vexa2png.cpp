// vexa2png: writes a vexa image as a 2-bit greyscale PNG, or with -indexed
// as a 2-bit palette PNG of the four levels' greys.
#include <string>
#include <vector>

#include "converter_main.h"
#include "dos_out.h"
#include "png_bridge.h"
#include "tool_files.h"
#include "tool_main.h"
#include "vexa.h"

namespace {

constexpr const char* USAGE = "usage: %s [-r] [-indexed] [-scale:N] vexa_file png_file\n";

constexpr const char* HELP =
    "vexa2png writes a vexa image as a PNG picture of 2 bits a pixel, in the\n"
    "greys of the four levels: 255 (level 0, white), 170, 85 and 0 (level 3).\n"
    "\n"
    "usage: vexa2png [options] vexa_file png_file\n"
    "  vexa_file    the vexa image to read: 576 bytes are 48 x 48 pixels, 256\n"
    "               32 x 32, 384 64 x 24 (a longer file is read as its first\n"
    "               576); - is standard input\n"
    "  png_file     the PNG to write, replaced whole; - is standard output\n"
    "\n"
    "  -r           every level reversed\n"
    "  -indexed     a palette PNG of the four greys in place of a grey one\n"
    "  -scale:N     every pixel an N x N block, N from 1 to 8 (default 1)\n"
    "  --help       this text\n"
    "  --version    the version\n";

// vexa_load has said why when the file did not open; a file that opened
// but whose length is not an image's is told here.  The record's size
// starts at a value that no read leaves, so the two are told apart.
constexpr int32_t NOT_OPENED = -2;

bool load(vexa_image* img, const char* file)
{
    img->size = NOT_OPENED;
    if (tool_load_vexa(img, file))
        return true;
    const char* name = tool_file_label(file, true);
    if (img->size == -1)
        plat_report(PLAT_CANNOT_READ, name);
    else if (img->size != NOT_OPENED)
        plat_printf(PLAT_STDERR, "%s is %ld bytes; a vexa file is 576, 256 or 384 bytes (a longer one is read as its first 576)\n",
                    name, static_cast<long>(img->size));
    return false;
}


int convert(vexa_image* img, const png_bridge_options& opt, const char* in, const char* out)
{
    if (!load(img, in))
        return TOOL_FAILED;
    std::vector<uint8_t> png;
    std::string why;
    if (!png_bridge_encode(img, opt, &png, &why)) {
        plat_report(PLAT_CANNOT_MAKE_PNG, tool_file_label(in, true), why.c_str());
        return TOOL_FAILED;
    }
    return tool_write_file(out, png.data(), static_cast<int32_t>(png.size())) ? TOOL_DONE : TOOL_FAILED;
}

}  // namespace

int main(int argc, char** argv) { return converter_main(argc, argv, "vexa2png", USAGE, HELP, false, convert); }
