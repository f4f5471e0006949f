// The machine's keyboard, its key buffer and the console input, over a
// terminal (by default the host's: host_term.h, the controlling terminal or
// the console).
//
// On first use the terminal is opened; the host's is put in raw mode (no
// echo, no line editing, no signal keys: Ctrl+C is a key like any other) and
// its state put back at process exit, on the signals that end a process,
// and by plat_kbd_close.  Keys are decoded as key_decode.h says.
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
//
// Use: a plat_kbd made by plat_kbd_init from a description (the terminal's
// three calls and their user pointer; plat_kbd_host_terminal() gives the
// host's), then plat_kbd_service and plat_kbd_getch, and plat_kbd_close
// when done.  plat_int16 and plat_console_getch (bios.h) and the
// plat_keyboard_* calls serve the process's own instance over the host's
// terminal.  An instance is for one thread; it neither echoes nor draws.
#pragma once

#include "bios.h"

// The terminal that a keyboard reads, as host_term.h describes its calls.
struct plat_kbd_desc {
    int16_t (*open)(void* user, const char** name, const char** why);
    int32_t (*read)(void* user, uint8_t* buf, int32_t n, int32_t timeout_ms);
    void (*close)(void* user);
    void* user;
};

constexpr int PLAT_KBD_QUEUE_KEYS = 16;
constexpr int32_t PLAT_KBD_BYTE_ROOM = 64;

struct plat_kbd {
    plat_kbd_desc desc;
    int state;                           // not tried, open, or no terminal
    bool told;                           // the message about no terminal went out
    uint8_t bytes[PLAT_KBD_BYTE_ROOM];   // terminal bytes not yet decoded
    int32_t byte_count;
    uint16_t queue[PLAT_KBD_QUEUE_KEYS];
    int queue_head;
    int queue_count;
    int16_t pending_scan;                // the second half of a key that a console read began, or -1
};

// The host's terminal (host_term.h) as a description.
plat_kbd_desc plat_kbd_host_terminal();

void plat_kbd_init(plat_kbd* k, const plat_kbd_desc* desc);
// Interrupt 16h with the registers of the call.
void plat_kbd_service(plat_kbd* k, plat_regs* r);
// The console input.
int16_t plat_kbd_getch(plat_kbd* k);
// Closes the terminal (when open) and forgets every waiting key; the next
// call opens it again.
void plat_kbd_close(plat_kbd* k);

// The process's own instance.
void plat_keyboard_service(plat_regs* r);
int16_t plat_keyboard_getch();
void plat_keyboard_close();
