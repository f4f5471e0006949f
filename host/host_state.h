// The per-user folder where the host keeps the programs' state (the screen):
// $XDG_STATE_HOME/vexa (when that is an absolute path), else
// ~/.local/state/vexa on POSIX; %LOCALAPPDATA%\vexa on Windows.
//
//     char path[4096];
//     switch (host_state_file("screen", path, sizeof path)) ...
//
// It only makes the path: the folder is not looked at nor created here
// (host_window_create makes it), and nothing is printed.
#pragma once

#include <cstdint>

enum : int16_t { HOST_STATE_FOUND = 0, HOST_STATE_UNKNOWN = 1, HOST_STATE_TOO_LONG = 2, HOST_STATE_RELATIVE = 3 };

// Puts the path of the state file `name` (in the folder "vexa" of the
// user's state folder) into buf[0..n).  HOST_STATE_UNKNOWN when the user's
// folders are not known; HOST_STATE_TOO_LONG when the path does not fit;
// HOST_STATE_RELATIVE when the setting that gives them (host_state_hint) is
// not an absolute path, which would put the file relative to the current
// folder.
int16_t host_state_file(const char* name, char* buf, int32_t n);

// The setting that tells where the user's folders are, for messages
// ("HOME"); host_state_value is its value (null when unset).
const char* host_state_hint();
const char* host_state_value();
