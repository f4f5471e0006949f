// --help and --version, the host's way, for the programs that follow the
// host's conventions (vexa2png, png2vexa, img2vexa, vexascreen); the three
// machine programs keep their own rule and ignore both.
//
//     int status;
//     if (tool_help_or_version(args, "vexa2png", HELP, &status)) {
//         ... free the records ...
//         return status;
//     }
//
// An entry point asks right after parsing its command line, before it
// checks anything else, so that either word answers wherever it stands and
// whatever else the line holds.
#pragma once

#include "args.h"

// When "--help" or "--version" is among the options (the argument set keeps
// them as "-help" and "-version"; after "--" they are parameters), the first
// of them given is answered on standard output as DOS text: help as it
// stands, or "NAME (vexa tools) VERSION".  Then *status is TOOL_DONE, or
// TOOL_FAILED after "write error standard output" (tool_flush_output: also
// when standard output was closed at the start), and the result is true.
// Otherwise nothing is printed and the result is false.
//
// A help text says what the program does, gives its usage and every option,
// and keeps every line to 80 columns.
bool tool_help_or_version(arg_set* args, const char* name, const char* help, int* status);
