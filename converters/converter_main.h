// The entry point that both converters share: the argument set and a
// record, --help and --version, the converter's options read by its table,
// an input and an output file, then the converter's one piece of work.  The
// command line follows the host's conventions (tool_files.h,
// tool_options.h): "-" is standard input or output, "--" ends the options,
// a word that begins with "/" is a path, and of an option given more than
// once each is checked and the last one counts.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "png_bridge.h"
#include "tool_options.h"
#include "vexa.h"

// The work: converts in to out with img as the record; returns the exit
// status (TOOL_DONE, or TOOL_FAILED after its message).
using converter_work = int (*)(vexa_image* img, const png_bridge_options& opt, const char* in, const char* out);
// The work of a converter whose command line may name more files: handed
// every file name given (two at least); returns the exit status as above,
// or TOOL_USAGE after one line (headed by prog) saying what is wrong, for
// which the usage line follows.
using converter_work_all = int (*)(vexa_image* img, const png_bridge_options& opt, const char* prog,
                                   std::span<const char* const> files);

// A converter: its name, its command line and its work.
struct converter {
    const char* name;
    const char* params;       // the file names, after the options in the usage line
    const char* help_before;  // --help up to the options' lines: what it does, its usage, its files
    const char* help_after;   // --help after the entries of --help and --version
    // The options (tool_options.h), in the order --help lists them, each
    // read into opt.
    std::vector<tool_option> (*options)(png_bridge_options* opt);
    converter_work work;
    converter_work_all work_all;  // in place of work where set
};

// Runs a converter.  --help or --version anywhere among the options prints
// help (or the version of the name) on standard output, with status 0, and
// nothing else is done.  A usage error (an unknown option, a bad value,
// fewer than two file names, or what work_all refuses) says what is wrong,
// prints the usage line (with the program's name) on standard error and
// ends the process with status 1.
int converter_main(int argc, char** argv, const converter& c);
