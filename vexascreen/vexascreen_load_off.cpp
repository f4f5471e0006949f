// load in a build without libpng (and so without the picture readers): the
// mode says that it is not there.
#include "dos_out.h"
#include "tool_main.h"
#include "vexascreen.h"

int vs_load(arg_set*)
{
    plat_puts(PLAT_STDERR, "load is not available in this build\n");
    return TOOL_FAILED;
}
