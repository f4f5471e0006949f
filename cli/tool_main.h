// The start and end of a program: what every entry point of the tree
// (the three programs, vexascreen, the converters) shares.
//
// An entry point calls tool_start(argc) before anything else and hands what
// it returns to args_parse; it answers a command line short of parameters
// with tool_usage (which does not return), a record it could not create
// with tool_out_of_memory, and returns one of the TOOL_* statuses from main.
// A program whose work writes standard output ends with tool_flush_stdout,
// so that a write that fails at the last is reported.
//
// It does not parse the command line (args.h) nor check a front-end's
// options (tool_options.h); messages go through the machine's DOS text
// output (dos_out.h).
#pragma once

#include <cstdint>

enum : int {
    TOOL_DONE = 0,    // the work was done
    TOOL_USAGE = 1,   // the command line lacked a parameter
    TOOL_FAILED = 2,  // the work could not be done (file, memory, write)
};

constexpr int TOOL_MAX_WORDS = 32767;   // the most the argument set counts (16-bit)

// What every program does first, before it opens anything: makes sure the
// standard streams are open (host_ensure_std_streams; status 2 when one
// cannot be), and refuses a command line of more than TOOL_MAX_WORDS words
// (program name included) with "too many arguments" and status 1, so that
// no word is dropped unseen.  Returns argc as the argument set takes it.
int16_t tool_start(int argc);

// Writes the usage line (fmt with the program name) on standard error and
// ends the process with TOOL_USAGE.
[[noreturn]] void tool_usage(const char* fmt, const char* progname);
// The same for a usage made whole beforehand: text as it stands.
[[noreturn]] void tool_usage_text(const char* text);

// Reports that a record could not be created ("out of memory" on standard
// error); returns TOOL_FAILED.
int tool_out_of_memory();

// Writes out standard output: TOOL_DONE, or TOOL_FAILED with a message when
// the output could not be written.
int tool_flush_stdout();
