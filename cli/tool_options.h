// The checks of a front-end's options and numbers (vexascreen's modes, the
// PNG converters).  A front-end first checks that every option given is one
// it knows (tool_known_options), then reads each of its options: a number
// (tool_number_option) or a flag (tool_flag_option).  Each check prints one
// line saying what is wrong on standard error, headed by who (the program
// or the mode), and returns false; the caller then answers with its usage
// and status 1.
//
// Options are matched by the argument set's exact rule (args.h), the
// host's convention; the three machine programs keep the machine's own rule
// and ask the argument set directly (args_has_option).  A number that is a
// parameter is read with args_parse_number.  Nothing here exits or prints
// the usage.
#pragma once

#include "args.h"

// Every option given must be one of the names (a null-terminated list):
// args_unknown_option.
bool tool_known_options(arg_set* args, const char* const* names, const char* who);
// The option, when given, must carry a whole number from min to max; *value
// keeps its default otherwise: args_number_option.
bool tool_number_option(arg_set* args, const char* name, int min, int max, int* value, const char* who);
// A flag option: true when given; given with a value, it is refused.
bool tool_flag_option(arg_set* args, const char* name, bool* on, const char* who);
