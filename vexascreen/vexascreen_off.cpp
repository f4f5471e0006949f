// The modes of a build without the library they need (SDL2 for show,
// libpng for png): CMake compiles this file once for each such mode, with
// VS_OFF_MODE naming it, in place of the mode's own file.
#include "dos_out.h"
#include "tool_main.h"
#include "vexascreen.h"

#define VS_CAT(a, b) a##b
#define VS_MODE_FN(name) VS_CAT(vs_, name)
#define VS_STR(x) #x
#define VS_NAME(x) VS_STR(x)

int VS_MODE_FN(VS_OFF_MODE)(arg_set*)
{
    plat_puts(PLAT_STDERR, VS_NAME(VS_OFF_MODE) " is not available in this build\n");
    return TOOL_FAILED;
}
