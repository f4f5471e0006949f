// Captures what the program writes on standard output or standard error,
// as the bytes that would reach the device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos_out.h"

class stream_capture {
public:
    explicit stream_capture(plat_stream stream);
    ~stream_capture();
    stream_capture(const stream_capture&) = delete;
    stream_capture& operator=(const stream_capture&) = delete;

    // Everything written so far (after flushing the stream).
    std::string text();

    // What has been written out so far, one string for each write, without
    // flushing the stream first.
    const std::vector<std::string>& writes() const { return writes_; }

private:
    static int32_t take(void* ctx, const uint8_t* bytes, int32_t n);

    plat_stream stream_;
    std::string bytes_;
    std::vector<std::string> writes_;
};
