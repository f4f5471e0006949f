// Reading a file as a DOS text stream: every carriage return (0Dh) is dropped
// wherever it stands, and a Ctrl-Z (1Ah) ends the input.  A read error ends
// the input like the end of the file.
//
//     plat_text_in* in = plat_text_open(name);
//     if (in == nullptr) ... cannot open;
//     while (plat_text_gets(in, line, sizeof line) > 0) ...
//     plat_text_close(in);
//
// It reports nothing itself (the caller says "cannot open NAME") and does
// not tell a read error from the end of the file.  Standard input is not
// read here: the programs take files by name.
#pragma once

#include <cstdint>

struct plat_text_in;

// Null when the file cannot be opened (a directory cannot), or when memory
// runs out.
plat_text_in* plat_text_open(const char* name);

// The standard line reader: takes characters into buf until it has taken a
// newline (which it keeps), or n - 1 characters, or the input has ended, and
// puts a NUL behind them.  Returns the number of characters taken, NUL bytes
// of the input included; 0 means the input has ended.
int32_t plat_text_gets(plat_text_in* in, char* buf, int32_t n);

// Passes over line ends and carriage returns up to the next other byte (or
// the end of the input).  Each such line end would be read as a line of a
// newline alone, so a reader that takes nothing from such lines can skip
// runs of them at once.
void plat_text_skip_line_ends(plat_text_in* in);

// The bytes read and not yet taken, as they stand in the file (carriage
// returns still there; a Ctrl-Z among them ends the input, so a reader that
// takes bytes this way stops before one), reading more when none are left:
// *n of them, 0 only at the end of the input.
const char* plat_text_peek(plat_text_in* in, int32_t* n);

// Takes the first n of the bytes that plat_text_peek showed.
void plat_text_take(plat_text_in* in, int32_t n);

void plat_text_close(plat_text_in* in);
