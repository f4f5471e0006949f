#include "tool_help.h"

#include <cstring>

#include "dos_out.h"
#include "tool_files.h"
#include "tool_main.h"

bool tool_help_or_version(arg_set* args, const char* name, const char* help, int* status)
{
    for (int16_t n = 1; n <= args_option_count(args); ++n) {
        const char* option = args_option(args, n);
        if (std::strcmp(option, "-help") == 0) {
            plat_puts(PLAT_STDOUT, help);
        } else if (std::strcmp(option, "-version") == 0) {
            plat_printf(PLAT_STDOUT, "%s %s\n", name, VEXA_VERSION);
        } else {
            continue;
        }
        *status = tool_flush_output();
        return true;
    }
    return false;
}
