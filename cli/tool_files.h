// The command line and the files of a front-end, by the host's conventions:
// the words sorted as the host sorts them (args_parse_host: "--" ends the
// options, a word that begins with "/" is a path), and "-" for standard
// input (a file read) or standard output (a file written).  "-" is handle 0
// or 1 itself on every host: Windows has no /dev/stdin, and a pipe has no
// name to open.
//
//     arg_set* args = tool_parse(tool_start(argc), argv);
//     int fd = tool_open_read(args_param(args, 1));   // "cannot open NAME: WHY" said
//     ... host_read(fd, ...) ...
//     tool_close(fd);
//     if (!tool_write_file(args_param(args, 2), bytes, n)) ... the message is out
//
// Messages name "-" as "standard input" or "standard output"
// (tool_file_label).  They go through the front-ends' reporter
// (tool_report.h) and say why in the host's words (errno, as the host sets
// it), after the name, wherever the host gave a reason: a file opened, read
// or written here or through the library (vexa_load_result,
// vexa_save_result, plat_write_file_result).

// A standard output that was closed when the program started (opened on
// the null device by tool_start) takes nothing: whatever a front-end writes
// there is "write error standard output", status 2, as on a full disk.  The
// machine programs keep their own rule and never ask.
#pragma once

#include <cstdint>

#include "args.h"
#include "dos_out.h"
#include "vexa.h"

// The argument set of a front-end's command line: args_parse_host.  Null
// when memory runs out.
arg_set* tool_parse(int16_t argc, const char* const* argv);

// Whether name is "-".
bool tool_is_standard(const char* name);
// The name to use in a message: "standard input" or "standard output" (as
// reading says) for "-", else name itself.
const char* tool_file_label(const char* name, bool reading);

// host_open_read, or the standard input's handle for "-".  -1 when the file
// cannot be opened, after "cannot open NAME: WHY" on standard error.
int tool_open_read(const char* name);
// Closes what tool_open_read opened (the standard input stays open).
void tool_close(int handle);

// plat_write_file_result (write_file.h), or for "-" the bytes written to
// standard output as they are: true when all are written; false after
// "cannot open NAME: WHY" or "write error NAME: WHY" (n < 0 counts as a
// failed write, with no reason).
bool tool_write_file(const char* name, const void* bytes, int32_t n);

// vexa_load_result, or for "-" the standard input read as vexa_load reads a
// pipe: up to VEXA_MAX_BYTES bytes, their count into img->size (-1 when the
// read failed), the dimensions from the size table.  True when the count is
// an image's.  A file that cannot be opened or read is said ("cannot open
// NAME: WHY", "cannot read NAME: WHY"); a count that is no image's is left
// to the caller, who finds it in *r (which may be null) as wrong_length,
// the name "standard input" for "-".
bool tool_load_vexa(vexa_image* img, const char* name, plat_result* r);
// vexa_save_result, or for "-" the pixel bytes on standard output
// (tool_write_file): true when the image is written, false after its line.
bool tool_save_vexa(vexa_image* img, const char* name);

// Writes out what the DOS text stream holds for standard output: true when
// every byte written there so far reached it, false after a failed write
// or when standard output was closed at the start.  Nothing is printed.
bool tool_stdout_reached();
// The same, said: TOOL_DONE, or TOOL_FAILED after "write error standard
// output".  A front-end that prints on standard output ends with it.
int tool_flush_output();
