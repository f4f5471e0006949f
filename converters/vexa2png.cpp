// vexa2png: writes a vexa image as a 2-bit greyscale PNG, or with -indexed
// as a 2-bit palette PNG of the four levels' greys.
#include <string>
#include <vector>

#include "converter_main.h"
#include "dos_out.h"
#include "png_bridge.h"
#include "write_file.h"
#include "tool_main.h"
#include "vexa.h"

namespace {

constexpr const char* USAGE = "usage: %s [-r] [-indexed] [-scale:N] vexa_file png_file\n";

// vexa_load has said why when the file did not open; a file that opened
// but whose length is not an image's is told here.  The record's size
// starts at a value that no read leaves, so the two are told apart.
constexpr int32_t NOT_OPENED = -2;

bool load(vexa_image* img, const char* name)
{
    img->size = NOT_OPENED;
    if (vexa_load(img, name))
        return true;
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
        plat_report(PLAT_CANNOT_MAKE_PNG, in, why.c_str());
        return TOOL_FAILED;
    }
    return plat_write_file(out, png.data(), static_cast<int32_t>(png.size())) ? TOOL_DONE : TOOL_FAILED;
}

}  // namespace

int main(int argc, char** argv) { return converter_main(argc, argv, USAGE, false, convert); }
