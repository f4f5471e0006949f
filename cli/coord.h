// Screen coordinates typed on a command line: the column and row words of
// vexashow and of vexascreen's grab mode, read the one way the machine
// reads them.  tool_coord never fails and never refuses a word; a
// program that wants a number checked (a range, nothing but digits) uses
// args_parse_number (args.h) instead.
#pragma once

#include <cstdint>

// Reads a decimal number as a signed 16-bit value.  Leading blanks and tabs
// are skipped, one "+" or "-" may follow, then the digits up to the first
// other character; the rest of the word is ignored and no digits read as 0.
// The value wraps modulo 65536 ("65535" is -1), so the conversion never
// fails.
int16_t tool_coord(const char* word);
