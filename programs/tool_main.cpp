/*
 * Small helpers around a program's main: they narrow the argument count, report on standard error
 * and supply the exit status.
 */
#include "tool_main.h"

#include <cstdlib>

#include "dos_out.h"

int16_t tool_argc(int argc)
{
    // 40000 becomes 32767; a bare cast would make it negative.
    return static_cast<int16_t>(argc > INT16_MAX ? INT16_MAX : argc);
}

void tool_usage(const char* fmt, const char* progname)
{
    plat_printf(PLAT_STDERR, fmt, progname);
    std::exit(TOOL_USAGE);
}

int tool_out_of_memory()
{
    plat_puts(PLAT_STDERR, "out of memory\n");
    return TOOL_FAILED;
}

int tool_flush_stdout()
{
    if (plat_flush(PLAT_STDOUT))
        return TOOL_DONE;
    plat_puts(PLAT_STDERR, "write error standard output\n");
    return TOOL_FAILED;
}
