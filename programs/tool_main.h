// What the programs' entry points share: exit statuses, the usage exit and
// the end-of-run checks.
#pragma once

#include <cstdint>

enum : int {
    TOOL_DONE = 0,    // the work was done
    TOOL_USAGE = 1,   // the command line lacked a parameter
    TOOL_FAILED = 2,  // the work could not be done (file, memory, write)
};

// The argument count as the argument set takes it (16-bit).
int16_t tool_argc(int argc);

// Writes the usage line (fmt with the program name) on standard error and
// ends the process with TOOL_USAGE.
[[noreturn]] void tool_usage(const char* fmt, const char* progname);

// Reports that a record could not be created; returns TOOL_FAILED.
int tool_out_of_memory();

// Writes out standard output: TOOL_DONE, or TOOL_FAILED with a message when
// the output could not be written.
int tool_flush_stdout();
