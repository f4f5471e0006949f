// show in a build without SDL2: the mode says that it is not there.
#include "dos_out.h"
#include "tool_main.h"
#include "vexascreen.h"

int vs_show(arg_set*)
{
    plat_puts(PLAT_STDERR, "show is not available in this build\n");
    return TOOL_FAILED;
}
