// The options of a front-end (vexascreen's modes, the converters), by the
// host's conventions: one table for each program or mode names every option
// it takes, reads the option's value into the program's settings, and holds
// how the option is shown in the usage line and in --help.
//
//     int scale = 1;
//     bool tall = false;
//     const tool_option options[] = {
//         tool_number("scale", 1, 8, &scale, "[-scale:N]", "  -scale:N     every pixel N x N\n"),
//         tool_flag("tall", &tall, "[-tall]", "  -tall        every row twice\n"),
//     };
//     if (!tool_read_options(args, options, "png"))
//         return TOOL_USAGE;   // the line saying what is wrong is out
//     ... "usage: prog " + tool_usage_parts(options) + " FILE\n" ...
//     ... tool_help_text(BEFORE, options, AFTER) ...   (tool_help.h)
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
// A table lists its options in the order --help shows them; their parts of
// the usage line come in that order too, and so are they checked, but for
// an option given a rank (usage_rank, check_rank) that puts it elsewhere.
//
// The three machine programs keep the machine's own rule (a name matched by
// prefix, the first occurrence counting) and ask the argument set directly
// (args_has_option).  A number that is a parameter is read with
// args_parse_number.  Nothing here exits or prints the usage.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "args.h"

struct tool_option {
    const char* name;  // without its "-"
    // What the option takes, as said after "-NAME takes " when a value is
    // refused: "no value", "a whole number from 1 to 8, as in -scale:1".
    std::string takes;
    // Reads the value of one occurrence: its text after ":" or "=", null
    // when the word has none.  False refuses it.
    std::function<bool(const char* value)> read;
    // Its part of the usage line, "[-scale:N]" (empty when the part of
    // another option shows it, as "[-fit | -fill]" shows -fill), and its
    // lines of --help, each ended by "\n" (empty for none).
    std::string usage = {};
    std::string help = {};
    // Where it comes in the usage line and among the checks (which decide
    // which of two bad options is named): the parts of the usage line, and
    // the options checked, go by rank, those of one rank in the table's
    // order.  Both are 0 unless set.
    int usage_rank = 0;
    int check_rank = 0;

    // The same option with the rank set.
    tool_option shown_at(int rank) const;
    tool_option checked_at(int rank) const;
};

// A flag: given without a value, it sets *on; with one, it is refused.
tool_option tool_flag(const char* name, bool* on, std::string usage = {}, std::string help = {});
// A whole number from min to max into *value (args_parse_number); no value,
// or anything else, is refused.  (0 <= min <= max.)
tool_option tool_number(const char* name, int min, int max, int* value, std::string usage = {},
                        std::string help = {});
// One of words, its index into *index; what it takes is the words
// themselves ("grey or rank").
tool_option tool_choice(const char* name, std::vector<std::string> words, int* index, std::string usage = {},
                        std::string help = {});

// Checks the options of args against the table and reads them: first that
// every option given is the table's, then each entry in the order of
// checks (above), every occurrence of it in the order given.  True when all
// are read; false after the one line that names the first fault.
bool tool_read_options(arg_set* args, std::span<const tool_option> table, const char* who);

// The table's parts of the usage line, in their order (above), one blank
// between each two.
std::string tool_usage_parts(std::span<const tool_option> table);
// The table's lines of --help, in the table's order.
std::string tool_help_lines(std::span<const tool_option> table);

// Words as a list is written: "a", "a or b", "a, b or c".
std::string tool_word_list(std::span<const std::string> words);
// The same words apart by between: "fs|atkinson|ordered|none".
std::string tool_word_join(std::span<const std::string> words, const char* between);
// The words of the vexa sizes (vexa_size_name), in the size table's order.
std::vector<std::string> tool_size_words();
