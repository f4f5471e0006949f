// The argument set: a program's arguments sorted into parameters and
// options, each kept as a copy of its own.
//
// A word is an option when it begins with "-", or with "/" and holds no
// further "/" (so "/r" is an option and "/home/me/face.vxa" a parameter).
// An option is stored without its first character and may carry a value
// behind its first ":" or "=".
#pragma once

#include <cstdint>

struct arg_set {
    int16_t param_count;
    int16_t option_count;
    char** params;    // null while there are none
    char** options;   // null while there are none
    char* progname;
};

arg_set* args_parse(int16_t argc, const char* const* argv);
void args_free(arg_set* set);

const char* args_progname(arg_set* set);
int16_t args_progname_len(arg_set* set);
int16_t args_count(arg_set* set);
const char* args_param(arg_set* set, int16_t n);
int16_t args_param_len(arg_set* set, int16_t n);
int16_t args_has_option(arg_set* set, const char* name);
const char* args_option_value(arg_set* set, const char* name);
int16_t args_option_value_len(arg_set* set, const char* name);
void args_dump(arg_set* set);

// The options in the order given: their count, and the n-th (from 1) as
// stored, without its first character; null outside 1..count.
int16_t args_option_count(arg_set* set);
const char* args_option(arg_set* set, int16_t n);

// Inside the module, exposed for its tests.
const char* args_basename(const char* path);
int16_t args_find_sep(const char* text);
int16_t args_option_index(arg_set* set, const char* name);
void args_release(arg_set* set);
