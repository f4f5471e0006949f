/*
 * Prints to standard error why a picture is refused; stopping is the caller's.
 */
#include "read_limits.h"

#include <string>

#include "dos_out.h"

void read_report_too_large(const char* name, uint64_t width, uint64_t height, const char* most)
{
    // Sizes go as text, sparing the format a 64-bit specifier.
    plat_printf(PLAT_STDERR, "%s is too large: %s x %s pixels (at most %s)\n", name, std::to_string(width).c_str(),
                std::to_string(height).c_str(), most);
}

void read_report_memory(const char* name)
{
    // Shifting by 20 turns bytes into whole MiB, rounding down.
    plat_printf(PLAT_STDERR, "%s needs more than %s MiB to read\n", name, std::to_string(READ_MAX_MEMORY >> 20).c_str());
}
