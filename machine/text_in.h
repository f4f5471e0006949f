// Reading a file as a DOS text stream: every carriage return (0Dh) is dropped
// wherever it stands, and a Ctrl-Z (1Ah) ends the input.  A read error ends
// the input like the end of the file.
#pragma once

#include <cstdint>

struct plat_text_in;

// Null when the file cannot be opened (a directory cannot).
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

void plat_text_close(plat_text_in* in);
