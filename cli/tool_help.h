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
//
// The help itself is put together from the program's texts and its options'
// table (tool_options.h) by tool_help_text; the entries that a program
// makes from a list of words are laid out by tool_help_column and
// tool_wrap.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "args.h"
#include "tool_options.h"

// When "--help" or "--version" is among the options (the argument set keeps
// them as "-help" and "-version"; after "--" they are parameters), the first
// of them given is answered on standard output as DOS text: help as it
// stands, or "NAME VERSION" (name as given, the project's version).  Then
// *status is TOOL_DONE, or
// TOOL_FAILED after "write error standard output" (tool_flush_output: also
// when standard output was closed at the start), and the result is true.
// Otherwise nothing is printed and the result is false.
//
// A help text says what the program does, gives its usage and every option,
// and keeps every line to 80 columns.
bool tool_help_or_version(arg_set* args, const char* name, const char* help, int* status);

// The entries of --help and --version, the same in every front-end's help.
inline constexpr const char* TOOL_HELP_VERSION_LINES =
    "  --help       this text\n"
    "  --version    the version\n";

// A front-end's help: before (what the program does, its usage, its
// parameters), the options' lines (tool_help_lines), the entries of --help
// and --version, then after.
std::string tool_help_text(const char* before, std::span<const tool_option> options, const char* after);

// An entry of a list: head, then text beside it from column on.  head is
// padded with blanks to the column, or is a line of its own when it
// reaches it; every further line of text (after each "\n" in it) begins at
// the column too.  The entry ends with "\n".
std::string tool_help_column(std::string_view head, std::size_t column, std::string_view text);

// text with a blank made a line end wherever the line would pass width
// columns (a word longer than that stands on a line of its own).
std::string tool_wrap(std::string_view text, std::size_t width);
