// Standard output and standard error as DOS text streams: every newline
// written goes out as CR LF, on every host, so that what the programs print
// is byte for byte what the machine prints.
//
// Standard output is buffered and written out at process exit (or on
// plat_flush); standard error is written out at the end of every call.
#pragma once

#include <cstdint>

enum : int16_t { PLAT_STDOUT = 0, PLAT_STDERR = 1 };

void plat_putc(int16_t stream, char c);
void plat_puts(int16_t stream, const char* text);
// The n bytes at text, NUL bytes included.
void plat_write(int16_t stream, const char* text, int32_t n);
void plat_printf(int16_t stream, const char* fmt, ...);

// Writes out what is buffered.  1 when every byte of the stream so far
// reached its destination, 0 after any failed write.
int16_t plat_flush(int16_t stream);

// Where a stream's translated bytes go.  The sink returns the number of bytes
// it took, or -1.  A null sink restores the process's own descriptor.
using plat_sink = int32_t (*)(void* ctx, const uint8_t* bytes, int32_t n);
void plat_set_sink(int16_t stream, plat_sink sink, void* ctx);
