/*
 * Gives programs a common start and common ways to end, with statuses that main returns or that
 * exit directly.
 */
#include "tool_main.h"

#include <cstdlib>

#include "dos_out.h"
#include "host_file.h"

int16_t tool_start(int argc)
{
    if (!host_ensure_std_streams())
        std::exit(TOOL_FAILED);
    // Tested before the cast below, where 32768 words would turn into -32768. The streams are
    // ensured earlier because this message needs standard error.
    if (argc > TOOL_MAX_WORDS) {
        plat_puts(PLAT_STDERR, "too many arguments\n");
        std::exit(TOOL_USAGE);
    }
    return static_cast<int16_t>(argc);
}

void tool_usage(const char* fmt, const char* progname)
{
    plat_printf(PLAT_STDERR, fmt, progname);
    std::exit(TOOL_USAGE);
}

void tool_usage_text(const char* text)
{
    plat_puts(PLAT_STDERR, text);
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
    plat_report(PLAT_WRITE_ERROR, "standard output");
    return TOOL_FAILED;
}
