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

// The failures that the programs report by name, one line on standard
// error each: what could not be done, the name as the user gave it, and
// after a colon why, where the caller knows:
//
//     plat_report(PLAT_CANNOT_OPEN, name);                cannot open NAME
//     plat_report(PLAT_WRITE_ERROR, name);                write error NAME
//     plat_report(PLAT_CANNOT_MAP_SCREEN, path, why);     cannot map screen PATH: WHY
enum plat_failure : int16_t {
    PLAT_CANNOT_OPEN,           // cannot open
    PLAT_CANNOT_READ,           // cannot read
    PLAT_CANNOT_WRITE,          // cannot write
    PLAT_WRITE_ERROR,           // write error
    PLAT_CANNOT_RUN,            // cannot run
    PLAT_CANNOT_DRAW,           // cannot draw
    PLAT_CANNOT_MAKE_PNG,       // cannot make the PNG of
    PLAT_CANNOT_OPEN_SCREEN,    // cannot open screen
    PLAT_CANNOT_CREATE_SCREEN,  // cannot create screen
    PLAT_CANNOT_MAP_SCREEN,     // cannot map screen
};
void plat_report(plat_failure what, const char* name, const char* why = nullptr);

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
