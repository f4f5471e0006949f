// Files as the host keeps them: raw bytes behind small integer handles, no
// translation of line ends on any host (every file and standard stream is
// opened in binary mode).  Handles 0, 1 and 2 are standard input, output
// and error.
//
//     int fd = host_open_read(name);
//     if (fd < 0) ... cannot open;
//     int32_t got = host_read(fd, buf, n);
//     host_close(fd);
//
// host_path_id tells whether a name has come to lead to another file (the
// screen that a window follows by its name).
//
// Nothing here prints or translates: the DOS text streams are the machine
// layer's (dos_out.h, text_in.h), and its streams have a type of their own
// (plat_stream), which is not a handle.  Files are written only through
// host_replace.h.  POSIX descriptors; on Windows the C runtime's handles.
#pragma once

#include <cstdint>

constexpr int HOST_STDOUT = 1;
constexpr int HOST_STDERR = 2;

// Files are written through host_replace.h, which replaces them whole.

// Opens an existing file for reading.  -1 when it cannot be opened; a
// directory cannot be opened as a file.
int host_open_read(const char* name);

// Opens an existing regular file for reading without ever waiting on what
// the name leads to (a pipe without a writer, a device): -1 with errno set
// when it cannot be opened, HOST_NOT_REGULAR when it is not a regular file
// (a pipe, a folder, a device), which is then left closed.
constexpr int HOST_NOT_REGULAR = -2;
int host_open_read_regular(const char* name);

// The length of an open file in bytes, at most INT32_MAX; -1 when the file
// has no length to report (a pipe, a terminal, a device).
int32_t host_file_length(int handle);

// Reads up to n bytes.  Short reads of pipes and devices are continued until
// n bytes have arrived or the input has ended, so the count is the number of
// bytes the file holds up to n.  -1 when the read fails.
int32_t host_read(int handle, void* buf, int32_t n);

// Writes n bytes; the count written, or -1 when the write fails.
int32_t host_write(int handle, const void* buf, int32_t n);

void host_close(int handle);

// Makes sure that handles 0, 1 and 2 are open, each closed one on the null
// device, so that no file the program opens later takes the place of a
// standard stream.  A program calls it before it opens anything.  False
// when a closed one could not be opened (the program should then end at
// once).
bool host_ensure_std_streams();
// Whether host_ensure_std_streams found handle 0, 1 or 2 closed and opened
// it on the null device (false before any call).  A
// program that must not take what it writes there for written asks this.
bool host_std_stream_was_closed(int handle);

// What tells one file from another at a path, so that a program can see
// that the name has come to lead to another file.
struct host_file_id {
    uint64_t device;
    uint64_t file;
    int64_t size;
};

// True with the id of the file at path; false when there is none or it
// cannot be looked at (errno says which).
bool host_path_id(const char* path, host_file_id* id);
