// Replacing a file whole: what a program writes reaches the file's name
// only once every byte of it has been written and the file closed, so that
// the name leads to the old file or to the new one, never to a part of it.
//
//     host_replace* r = host_replace_open(name);
//     ... host_write(host_replace_handle(r), bytes, n) ...
//     ok = host_replace_commit(r);      // or host_replace_cancel(r)
#pragma once

#include <cstdint>

struct host_replace;

// Starts replacing the file at name.  Null, with errno set, when it cannot
// be written.
host_replace* host_replace_open(const char* name);

// The handle to write the new contents to (host_file.h).
int host_replace_handle(host_replace* r);

// Puts the new file in place of the old.  1 when it is there whole; 0 with
// errno set when a write, the close or the renaming failed, and the old file
// is then as it was.  Either way r is gone.
int16_t host_replace_commit(host_replace* r);

// Gives up: the old file stays as it was and r is gone.
void host_replace_cancel(host_replace* r);
