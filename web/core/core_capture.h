// What the project's code prints, caught in memory: the module has no
// standard output or error, and the lines a program prints on them are the
// studio's results (vexadump's text picture) and messages (a refusal's
// line).  Both DOS text streams (dos_out.h) go to sinks here from the
// first call on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Forgets what was caught so far.
void core_capture_begin();
// The bytes written to standard output since, as the stream wrote them
// (CR LF line ends).
std::vector<uint8_t> core_capture_output();
// What was written to standard error since, as lines ended by "\n" (the
// stream's CR LF as the host's newline), without the last newline: the
// message of a refusal.
std::string core_capture_error_line();
