// Replacing a file whole: what a program writes reaches the file's name
// only once every byte of it has been written and the file closed, so that
// the name leads to the old file or to the new one, never to a part of it.
//
//     host_replace* r = host_replace_open(name);
//     ... host_write(host_replace_handle(r), bytes, n) ...
//     ok = host_replace_commit(r);      // or host_replace_cancel(r)
//
// Nothing here prints: the caller reports "write error NAME".  On Windows
// a device (NUL, the console) or a pipe is written as it is, and any other
// name is taken as a regular file, whatever the length of its path: the new
// contents go to ~vx<process id>-<n>.tmp in the same folder, which
// MoveFileEx puts in its place at commit.  Of the list below, links,
// writing in place and its lock, the names of descriptors and carrying
// owner and mode over are the POSIX host's alone.
#pragma once

#include <cstdint>

struct host_replace;

// What each kind of name gets:
// - a regular file, new or existing: the new contents go to a new file in
//   the same folder, which takes the name only at commit, after every write
//   and its close succeeded; an existing file's owner, group and mode
//   carry over.  A process killed on the way leaves the old file whole;
//   SIGINT, SIGTERM and SIGHUP leave no new file behind either.  An
//   existing file whose owner and group the process may not give a new
//   file (another user's, or its own of a group it is not in) is written
//   in place instead, as a file with hard links, and so keeps them;
// - a symbolic link: followed, and the file it leads to replaced;
// - a name of one of the process's own descriptors (/dev/stdout,
//   /dev/stderr, /dev/fd/N, /proc/self/fd/N, or a link to one): that
//   descriptor itself, written where it stands and as it was opened
//   (appending or not), never truncated, whatever it is (a file, a pipe, a
//   socket, a terminal); one not open for writing is refused;
// - a file with more than one hard link, or reached through another
//   process's descriptor in /proc: written in place, cut to the new length
//   at commit, and locked from the opening to the commit so that two
//   programs writing it take turns;
// - anything else (a pipe, a terminal, a device): opened write-only and
//   written as it is, never truncated nor replaced; a FIFO that nobody reads
//   is refused rather than waited on.
// On Windows a file, new or existing, is replaced by a new file moved over
// it; a device or a pipe (NUL, the console) is written as it is; a folder
// and a file marked read-only are refused, whoever runs the program.

// Starts replacing the file at name.  Null, with errno set, when it cannot
// be written: an empty name, an existing file that cannot be opened for
// writing, a folder, a missing folder, a FIFO without a reader, a
// descriptor not open for writing.
host_replace* host_replace_open(const char* name);

// The handle to write the new contents to (host_file.h).
int host_replace_handle(host_replace* r);

// Puts the new file in place of the old.  True when it is there whole;
// false with errno set when the close, the cut, the renaming or anything else on the
// way failed, and the old file is then as it was (written in place: partly
// overwritten).  Either way r is gone.  The caller checks its own writes
// and cancels after a failed one.
bool host_replace_commit(host_replace* r);

// Gives up: the old file stays as it was and r is gone.
void host_replace_cancel(host_replace* r);
