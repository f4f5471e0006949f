// Writing a whole file through the host's replace service (host_replace.h):
// the name leads to the old file until every byte of the new one is there,
// and a failure is reported on standard error with the name as given:
//
//     if (!plat_write_file(name, bytes, n)) return failure;   // the message is out
//
// The bytes are written as they are (no line ends are translated); a file
// written in pieces, or one that does not fit in memory, is not for this
// call.
#pragma once

#include <cstdint>

// Writes bytes[0..n) as the file's new contents: 1 when they are all there.
// 0 with "cannot open NAME" on standard error when the file cannot be
// written at all, or "write error NAME" when a write, the close or putting
// the new file in place failed (n < 0 counts as a failed write); the old
// file, or none, stays as it was.
int16_t plat_write_file(const char* name, const void* bytes, int32_t n);
