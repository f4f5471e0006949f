// The entry point that both converters share: the argument set and a
// record, --help and --version, the options -r, -scale:N and -quantise
// (png2vexa, takes_quantise) or -indexed (vexa2png), an input and an output
// file, then the converter's one piece of work.  The command line follows
// the host's conventions (tool_files.h, tool_options.h): "-" is standard
// input or output, "--" ends the options, a word that begins with "/" is a
// path, and of an option given more than once each is checked and the last
// one counts.
#pragma once

#include "png_bridge.h"
#include "vexa.h"

// The work: converts in to out with img as the record; returns the exit
// status (TOOL_DONE, or TOOL_FAILED after its message).
using converter_work = int (*)(vexa_image* img, const png_bridge_options& opt, const char* in, const char* out);

// Runs a converter.  --help or --version anywhere among the options prints
// help (or the version of name) on standard output, with status 0, and
// nothing else is done.  A usage error (an unknown option, a scale that is
// not 1 to 8, fewer than two file names) says what is wrong, prints the
// usage line (usage with the program's name) on standard error and ends
// the process with status 1.
int converter_main(int argc, char** argv, const char* name, const char* usage, const char* help, bool takes_quantise,
                   converter_work work);
