// The argument set: a program's arguments sorted into parameters and
// options, each kept as a copy of its own.
//
// Words are sorted by one of two conventions:
//
// - the machine's (args_parse): a word is an option when it begins with
//   "-", or with "/" and holds no further "/" (so "/r" is an option and
//   "/home/me/face.vxa" a parameter);
// - the host's (args_parse_host), for the programs with host conventions:
//   a word is an option when it begins with "-" and is longer than "-"; a
//   word "--" ends the options (it is dropped, and every word after it is a
//   parameter); "-" alone and a word that begins with "/" are parameters.
//
// An option is stored without its first character and may carry a value
// behind its first ":" or "=".  Its name is its text before that.  (By the
// host's convention that first character is always "-", so "-" and the
// option as stored are the word as typed.)
//
// A program makes the set with args_parse(argc, argv) (null when memory
// runs out; the program name is argv[0] after its last backslash), asks it
// for its parameters (args_param, counted from 1) and options (their
// positions counted from 0, as args_option_index gives them), and frees it
// with args_free.  Options answer to a name by one of two rules:
//
// - the machine's rule (args_prefix_match), which the three machine
//   programs keep through args_has_option and args_option_value: an option
//   without a value answers only to its own name; one with a value answers
//   to every name that begins with its name ("-r=5" answers to "r" and to
//   "rx", "-=5" to every name);
// - the exact rule (args_exact_match), for the programs with host
//   conventions: an option answers to its name alone, with a value or
//   without ("-r=5" answers to "r" only).
//
// For those programs the set also checks that every option given is one
// they know (args_unknown_option) and reads a number option
// (args_number_option, args_parse_number).  It prints nothing but what
// args_dump prints: saying what is wrong is the caller's part (cli/).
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
// The set by the host's convention, made and freed as args_parse's.
arg_set* args_parse_host(int16_t argc, const char* const* argv);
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

// The options in the order given: their count, and the one at position i
// (from 0) as stored, without its first character; null outside
// 0..count-1.
int16_t args_option_count(arg_set* set);
const char* args_option(arg_set* set, int16_t i);

// The two rules by which an option, as stored, answers to a name: 1 when it
// does, else 0.
int16_t args_prefix_match(const char* option, const char* name);
int16_t args_exact_match(const char* option, const char* name);
using args_rule = int16_t (*)(const char* option, const char* name);

// The index (from 0) of the first option that answers to name by the rule,
// -1 when none does.
int16_t args_find_option(arg_set* set, const char* name, args_rule rule);
// The value an option carries: its text after its first ":" or "=", null
// when it has none.
const char* args_value(const char* option);

// The first option given that answers by the exact rule to none of names (a
// list ended by a null): its position (from 0); -1 when every option is
// one of names.
int16_t args_unknown_option(arg_set* set, const char* const* names);

// Whether text is a whole decimal number from min to max and nothing else
// (no sign, no blank): 1 with the number in *value, else 0 with *value
// unchanged.  (0 <= min <= max.)
int16_t args_parse_number(const char* text, int min, int max, int* value);
// The number option name, by the exact rule: 1 when it is not given
// (*value unchanged) or its value is a number from min to max (into
// *value, as args_parse_number); 0 when it is given with anything else or
// with no value.
int16_t args_number_option(arg_set* set, const char* name, int min, int max, int* value);

// The module's own steps, public for its tests and fuzz target and for a
// program that looks at an option word itself.
const char* args_basename(const char* path);
int16_t args_find_sep(const char* text);
// args_find_option by the machine's rule.
int16_t args_option_index(arg_set* set, const char* name);
void args_release(arg_set* set);
