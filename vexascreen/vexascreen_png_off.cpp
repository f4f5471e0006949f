// Saving a PNG in a build without libpng: the window's snapshot key says
// that it cannot.
#include "dos_out.h"
#include "vexascreen.h"

bool vs_save_png(const char*, const vs_visible&, int, bool)
{
    plat_puts(PLAT_STDERR, "png is not available in this build\n");
    return false;
}
