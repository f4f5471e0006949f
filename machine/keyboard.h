// The machine's keyboard, its key buffer and the console input, over the
// host's terminal (host_term.h: the controlling terminal, or the console).
//
// On first use the terminal is put in raw mode (no echo, no line editing,
// no signal keys: Ctrl+C is a key like any other); its state is put back at
// process exit, on the signals that end a process, and by
// plat_keyboard_close.  Keys are decoded as key_decode.h says.
//
// Interrupt 16h: functions 01h and 11h report without waiting whether a key
// is waiting (zero flag clear, AX = the key) or not (zero flag set, AX as
// it was); functions 00h and 10h wait for a key, take it from the buffer and
// return it in AX with the zero flag clear.  Functions 00h and 01h report the
// cursor and editing keys with character byte 0, 10h and 11h with E0h.  Any
// other function reports no key (zero flag set).  When there is no terminal
// (none can be opened, or it has closed) nothing waits: every function
// reports no key, the waiting ones with AX = 0 and the carry flag set (a
// waiting function that read a key clears it: its AX may be any key word,
// 0000h included), and one message goes to standard error the first time.
//
// The console input takes the key at the front of the buffer and returns its
// character byte (0 for a key without a character, whose scan code the next
// read then returns without waiting).  A keyboard service call drops a scan
// code that a console read left behind.
#pragma once

#include "bios.h"

void plat_keyboard_service(plat_regs* r);
int16_t plat_keyboard_getch();

// Puts the terminal back as it was and forgets every waiting key; the next
// call opens it again.
void plat_keyboard_close();
