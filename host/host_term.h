// The terminal (or console) that stands in for the machine's keyboard: raw
// bytes as the terminal sends them, which the machine layer decodes into
// keys (key_decode.h).  /dev/tty on POSIX; on Windows the console's input,
// whose key events come as the bytes an xterm would send (console_keys.h).
//
//     if (!host_term_open(&name, &why)) ... no terminal;
//     int32_t n = host_term_read(buf, sizeof buf, 50);
//     host_term_close();
//
// Nothing here decodes keys or prints; the terminal is only read, never
// written, but for the restore bytes below.
#pragma once

#include <cstdint>

// Opens the terminal and puts it in raw mode: no echo, no line editing, no
// signal keys.  Its state is put back by host_term_close, at process exit
// and on the signals that end or stop the process.  While it is open, a
// write to a pipe that nobody reads fails as a write error instead of
// ending the process (SIGPIPE, where the program left it at its default),
// so that the program can report it and close the terminal.  True when it
// is open; false when there is none, with *name the device tried and *why
// the reason.
bool host_term_open(const char** name, const char** why);

// Takes what the terminal has sent into buf, waiting up to timeout_ms for
// something to come (-1: as long as it takes).  The number of bytes taken,
// 0 when nothing came in time, -1 when the terminal has gone (hung up or
// closed); after -1 the terminal is closed.
int32_t host_term_read(uint8_t* buf, int32_t n, int32_t timeout_ms);

// Puts the terminal back as it was and closes it.
void host_term_close();

// Bytes sent to the terminal each time its state is put back (by
// host_term_close, at process exit and on the signals above), before the
// rest: the undoing of what the program set with escape sequences, say.
// Null, "" or more than HOST_TERM_RESTORE_MAX bytes send nothing.
constexpr int32_t HOST_TERM_RESTORE_MAX = 64;
void host_term_on_restore(const char* bytes);

// Whether standard output goes to a terminal (a console): true with its
// size in *columns and *rows, each 0 where the terminal does not say; false
// when it goes to a file, a pipe or another device.
bool host_term_out_size(int32_t* columns, int32_t* rows);
