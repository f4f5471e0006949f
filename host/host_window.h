// The screen window: a file of HOST_WINDOW_BYTES bytes mapped shared into
// every process that draws into it or shows it, so that what one process
// stores the others see at once and the picture outlives the process.
//
//     host_window w;
//     if (host_window_open(path, true, &w) == HOST_WINDOW_MISSING && host_window_create(path)) ...open again;
//     ok = host_window_guard(draw, &what) && host_window_whole(&w);
//     host_window_close(&w);
//
// Nothing here prints or finds the path (screen_file.h does both).  On
// Windows a mapped file cannot be cut short, so there the guard only runs
// the work.
#pragma once

#include <cstdint>

constexpr int32_t HOST_WINDOW_BYTES = 65536;

struct host_window {
    uint8_t* mem;       // the mapped bytes, null while closed
    intptr_t handle;    // the host's own handles, for the host's use
    intptr_t mapping;
};

enum : int16_t {
    HOST_WINDOW_OK = 0,
    HOST_WINDOW_MISSING,      // no file at the path
    HOST_WINDOW_NO_OPEN,      // the file is there but cannot be opened
    HOST_WINDOW_NOT_SCREEN,   // not a regular file of HOST_WINDOW_BYTES bytes
    HOST_WINDOW_NO_MAP,       // opened, but the mapping failed
};

// Opens the file at path and maps it, read-only unless writable.  Never
// waits on a pipe or device at the path.  On failure errno says why and w
// is closed.
int16_t host_window_open(const char* path, bool writable, host_window* w);

// Puts a file of HOST_WINDOW_BYTES zero bytes at path, with every missing
// folder on the way (private to the user).  The file appears whole at once;
// a file that another process put there meanwhile stays.  True on success;
// false with errno set.
bool host_window_create(const char* path);

void host_window_close(host_window* w);

// True while the mapped file still holds all its bytes; false once
// something has cut it short (reading the lost part of a mapping faults).
bool host_window_whole(const host_window* w);

// Runs work(ctx) and returns true; returns false instead when the work
// touched a part of a mapping whose file had been cut short, which ends the
// work at that point.  The work must own nothing that needs cleaning up.
bool host_window_guard(void (*work)(void* ctx), void* ctx);

