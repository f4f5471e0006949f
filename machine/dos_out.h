// Standard output and standard error as DOS text streams: every newline
// written goes out as CR LF, on every host, so that what the programs print
// is byte for byte what the machine prints.
//
//     plat_printf(PLAT_STDOUT, "Width     = %4d\n", w);
//     plat_report(PLAT_CANNOT_OPEN, name);          // "cannot open NAME"
//     if (!plat_flush(PLAT_STDOUT)) ...             // a write failed
//
// Output comes in call order beside the C library's streams: each call
// first writes out what the C library holds for the same stream (fflush of
// stdout or stderr, as a program that also prints with printf leaves it),
// and has written out its own bytes by the time it returns.  A call that
// prints several times (vexa_info, args_dump) holds the stream around its
// prints, so that they go out in one write; a picture is always one.
//
// A failed write is not retried and is not reported here: the stream
// remembers it, and plat_flush tells.  There is no input here (text_in.h
// reads files) and no stream but these two.
#pragma once

#include <cstdint>

// The two streams.  A type of their own, apart from the host's handles
// (host_file.h, where standard output is handle 1): a stream where a handle
// belongs, or a number where a stream belongs, does not compile.
enum class plat_stream : int16_t { out, err };
inline constexpr plat_stream PLAT_STDOUT = plat_stream::out;
inline constexpr plat_stream PLAT_STDERR = plat_stream::err;

void plat_putc(plat_stream stream, char c);
void plat_puts(plat_stream stream, const char* text);
// The n bytes at text, NUL bytes included.
void plat_write(plat_stream stream, const char* text, int32_t n);
void plat_printf(plat_stream stream, const char* fmt, ...);

// The failures that the machine programs report by name, one line on
// standard error each: what could not be done, the name as the user gave
// it, and after a colon why, where the caller knows:
//
//     plat_report(PLAT_CANNOT_OPEN, name);                cannot open NAME
//     plat_report(PLAT_WRITE_ERROR, name);                write error NAME
//     plat_report(PLAT_CANNOT_MAP_SCREEN, path, why);     cannot map screen PATH: WHY
//
// The front-ends' own failures ("cannot make the PNG of", "cannot run",
// ...) are cli/'s (tool_report.h).
enum plat_failure : int16_t {
    PLAT_CANNOT_OPEN,           // cannot open
    PLAT_WRITE_ERROR,           // write error
    PLAT_CANNOT_OPEN_SCREEN,    // cannot open screen
    PLAT_CANNOT_CREATE_SCREEN,  // cannot create screen
    PLAT_CANNOT_MAP_SCREEN,     // cannot map screen
};
void plat_report(plat_failure what, const char* name, const char* why = nullptr);

// What a file service (a vexa file read or written, a text picture read, a
// whole-file write) gives back in place of printing: whether it was done,
// and when not, what failed, the name as the caller gave it and the host's
// reason (errno as the failing call left it; 0 where the host gave none,
// as for a short write).  The name is the caller's string, not a copy.
//
//     plat_result r;
//     if (!vexa_load_result(img, name, &r)) {
//         char line[300];
//         plat_result_text(r, line, sizeof line);   // "cannot open x.vxa: No such file or directory"
//     }
enum class plat_status : int16_t {
    ok,
    cannot_open,   // the file could not be opened, to be read or to be written
    cannot_read,   // it opened, and a read failed
    write_error,   // a write, the close or putting the new file in place failed
    wrong_length,  // it was read whole, and its byte count is no image's
};
struct plat_result {
    plat_status status = plat_status::ok;
    const char* name = nullptr;  // the file, as the caller named it
    int err = 0;                 // the host's errno for the failure; 0 for none
    int32_t length = -1;         // wrong_length: the bytes it held (up to the most read)
};

// The result of a failure.
plat_result plat_failed(plat_status status, const char* name, int err);

// The host's words for the reason (strerror), or null when it gave none.
const char* plat_result_reason(const plat_result& r);

// The failure as one line, without a newline, into out (at most size bytes,
// its NUL included, cut short when longer): "cannot open NAME: WHY",
// "cannot read NAME: WHY", "write error NAME: WHY" (": WHY" only where the
// host gave a reason), "NAME is N bytes, the length of no vexa image"; ""
// for a success.  Returns the length the whole line has, as snprintf does.
// Nothing is written to any stream.
int32_t plat_result_text(const plat_result& r, char* out, int32_t size);

// The line that the machine prints for a failed file service: "cannot open
// NAME" or "write error NAME" on standard error, without the reason; a read
// that failed and a wrong length are not said, nor is a success.
void plat_report_result(const plat_result& r);

// Several calls written out as one: from plat_hold the stream's bytes
// gather (up to the 4 KiB the stream keeps), and the matching plat_release
// writes them out.  Holds nest; the outermost pair counts.  plat_hold also
// writes out the C library's stream first, as each call does.
void plat_hold(plat_stream stream);
void plat_release(plat_stream stream);

// Writes out what is buffered.  1 when every byte of the stream so far
// reached its destination, 0 after any failed write.
int16_t plat_flush(plat_stream stream);

// Where a stream's translated bytes go.  The sink returns the number of bytes
// it took, or -1.  A null sink restores the process's own descriptor.
using plat_sink = int32_t (*)(void* ctx, const uint8_t* bytes, int32_t n);
void plat_set_sink(plat_stream stream, plat_sink sink, void* ctx);
