// Captures what the program writes on standard output or standard error,
// as the bytes that would reach the device.
#pragma once

#include <string>

class stream_capture {
public:
    explicit stream_capture(int stream);
    ~stream_capture();
    stream_capture(const stream_capture&) = delete;
    stream_capture& operator=(const stream_capture&) = delete;

    // Everything written so far (after flushing the stream).
    std::string text();

private:
    int stream_;
    std::string bytes_;
};
