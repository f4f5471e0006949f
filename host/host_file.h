// Files as the host keeps them: raw bytes behind small integer handles, no
// translation of line ends on any host (every file and standard stream is
// opened in binary mode).  Handles 0, 1 and 2 are standard input, output
// and error.
#pragma once

#include <cstdint>

constexpr int HOST_STDOUT = 1;
constexpr int HOST_STDERR = 2;

// Opens an existing file for reading.  -1 when it cannot be opened; a
// directory cannot be opened as a file.
int host_open_read(const char* name);

// Opens a file for reading and writing, creating it as an ordinary writable
// file when it is missing and emptying it when it exists.  -1 on failure.
// On POSIX hosts an existing file is emptied by host_close, which cuts it at
// the end of what was written: overwriting in place spares the file system
// freeing and allocating its blocks again, and the file ends the same.  The
// Windows host empties it as it opens.
int host_open_create(const char* name);

// The length of an open file in bytes, at most INT32_MAX; -1 when the file
// has no length to report (a pipe, a terminal, a device).
int32_t host_file_length(int handle);

// Reads up to n bytes.  Short reads of pipes and devices are continued until
// n bytes have arrived or the input has ended, so the count is the number of
// bytes the file holds up to n.  -1 when the read fails.
int32_t host_read(int handle, void* buf, int32_t n);

// Writes n bytes; the count written, or -1 when the write fails.
int32_t host_write(int handle, const void* buf, int32_t n);

// Closes a handle; a handle from host_open_create first drops whatever of
// the file's old bytes lies past the end of what was written.
void host_close(int handle);
