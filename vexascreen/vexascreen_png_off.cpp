// png in a build without libpng: the mode says that it is not there, and so
// does the window's snapshot key.
#include "dos_out.h"
#include "tool_main.h"
#include "vexascreen.h"

int vs_png(arg_set*)
{
    plat_puts(PLAT_STDERR, "png is not available in this build\n");
    return TOOL_FAILED;
}

bool vs_save_png(const char*, const vs_visible&, int, bool)
{
    plat_puts(PLAT_STDERR, "png is not available in this build\n");
    return false;
}
