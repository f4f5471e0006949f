// The options of a front-end (vexascreen's modes, the converters), by the
// host's conventions: one table for each program or mode names every option
// it takes and reads the option's value into the program's settings.
//
//     int scale = 1;
//     bool tall = false;
//     const tool_option options[] = {tool_number("scale", 1, 8, &scale), tool_flag("tall", &tall)};
//     if (!tool_read_options(args, options, "png"))
//         return TOOL_USAGE;   // the line saying what is wrong is out
//
// The rules:
// - an option is known by its whole name (the argument set's exact rule:
//   "-scale:2" is -scale, "-scalex:2" is unknown), and every option given
//   must be one of the table's;
// - every occurrence of an option is read, in the order given, so that each
//   is checked and the last one counts ("-scale:2 -scale:3" is scale 3,
//   "-scale:2 -scale:0" is refused);
// - a refusal is one line on standard error headed by who (the program or
//   the mode), quoting the word as typed for an unknown option:
//   "WHO: unknown option --size=32x32", "WHO: -scale takes a whole number
//   from 1 to 8, as in -scale:1"; the caller then answers with its usage and
//   status 1.
//
// The three machine programs keep the machine's own rule (a name matched by
// prefix, the first occurrence counting) and ask the argument set directly
// (args_has_option).  A number that is a parameter is read with
// args_parse_number.  Nothing here exits or prints the usage.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "args.h"

struct tool_option {
    const char* name;  // without its "-"
    // What the option takes, as said after "-NAME takes " when a value is
    // refused: "no value", "a whole number from 1 to 8, as in -scale:1".
    std::string takes;
    // Reads the value of one occurrence: its text after ":" or "=", null
    // when the word has none.  False refuses it.
    std::function<bool(const char* value)> read;
};

// A flag: given without a value, it sets *on; with one, it is refused.
tool_option tool_flag(const char* name, bool* on);
// A whole number from min to max into *value (args_parse_number); no value,
// or anything else, is refused.  (0 <= min <= max.)
tool_option tool_number(const char* name, int min, int max, int* value);
// One of words (a list ended by a null), its index into *index; takes says
// what they are ("48x48, 32x32 or 64x24").
tool_option tool_choice(const char* name, const char* const* words, int* index, std::string takes);

// Checks the options of args against the table and reads them: first that
// every option given is the table's, then each entry in the table's order,
// every occurrence of it in the order given.  True when all are read; false
// after the one line that names the first fault.
bool tool_read_options(arg_set* args, std::span<const tool_option> table, const char* who);
