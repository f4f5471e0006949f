// Writing a whole file through the host's replace service (host_replace.h):
// the name leads to the old file until every byte of the new one is there.
// plat_write_file_result prints nothing and gives back what failed, with the
// host's reason; plat_write_file is the machine's call, which reports a
// failure on standard error with the name as given:
//
//     plat_result r;
//     if (!plat_write_file_result(name, bytes, n, &r)) ... r says why;
//     if (!plat_write_file(name, bytes, n)) return failure;   // the message is out
//
// The bytes are written as they are (no line ends are translated); a file
// written in pieces, or one that does not fit in memory, is not for this
// call.
#pragma once

#include <cstdint>

#include "dos_out.h"

// Writes bytes[0..n) as the file's new contents: 1 when they are all there.
// 0 when not, the old file (or none) staying as it was, with *r (which may
// be null) saying cannot_open when the file cannot be written at all, or
// write_error when a write, the close or putting the new file in place
// failed (n < 0 counts as a failed write, with no reason).
int16_t plat_write_file_result(const char* name, const void* bytes, int32_t n, plat_result* r);

// The same, a failure said on standard error as the machine says it:
// "cannot open NAME" or "write error NAME".
int16_t plat_write_file(const char* name, const void* bytes, int32_t n);
