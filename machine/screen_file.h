// The host screen: the machine's 64 KB screen memory window, kept in a
// 65,536-byte file that is mapped into every process that draws into it or
// shows it, so that a picture stays after the program that drew it has ended.
//
//     plat_screen s;
//     if (!plat_screen_open(&s, 1)) return failure;   // the message is out
//     gr_screen target{s.mem()};                      // what draw draws on (gr.h)
//     ok = plat_screen_draw(&s, draw, &what);
//     plat_screen_close(&s);
//
// The file is $VEXA_SCREEN when that is set and not empty, else the file
// "screen" in the host's per-user state folder (host_state.h).  Every
// failure is reported here, on standard error, with the path; the caller
// only ends with its status.  Nothing here locks the screen: two programs
// drawing at once both draw.  On Windows a mapped file cannot be cut short,
// so a draw there is never stopped.
#pragma once

#include <cstdint>

#include "host_window.h"

constexpr int32_t PLAT_SCREEN_BYTES = HOST_WINDOW_BYTES;

// A screen: mem() is the window's PLAT_SCREEN_BYTES bytes while it is open,
// shared with every other mapping, and null while it is closed.  The host's
// mapping behind it is for these functions alone; a new plat_screen is
// closed.
struct plat_screen {
    host_window window = {nullptr, -1, 0};

    uint8_t* mem() const { return window.mem; }
};

// The screen file's path, or null when neither VEXA_SCREEN nor the user's
// folders are known, or the path is too long to hold.  The string stays
// valid until the next call.
const char* plat_screen_path();

// Maps the screen.  A missing file is created as 65,536 zero bytes (and its
// folder with it); an existing file that is not a regular file of exactly
// 65,536 bytes is refused and left as it is, without waiting on a pipe or
// device.  With writable 0 the mapping is read-only and a missing file is
// not created.  On failure a message goes to standard error and the result
// is 0.
int16_t plat_screen_open(plat_screen* s, int16_t writable);

void plat_screen_close(plat_screen* s);

// Runs work(ctx), which draws into the open screen s.  When the screen file
// is cut short under the mapping while it draws (by another process), the
// work stops there, "screen NAME was cut short" goes to standard error and
// the result is 0; else 1.  The work must own nothing that needs cleaning
// up (host_window_guard).
int16_t plat_screen_draw(const plat_screen* s, void (*work)(void* ctx), void* ctx);

// Runs work(ctx), which reads the open screen s.  1 when it ran to its end;
// 0 when it touched a part of the mapping whose file had been cut short
// (by another process), which ends the work at that point.  Nothing is
// said: the caller reports it.  The work must own nothing that needs
// cleaning up, as for plat_screen_draw.
int16_t plat_screen_read(const plat_screen* s, void (*work)(void* ctx), void* ctx);

// 1 while the open screen's file still holds all its PLAT_SCREEN_BYTES
// bytes; 0 once something has cut it short.
int16_t plat_screen_whole(const plat_screen* s);
