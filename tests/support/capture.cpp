#include "support/capture.h"

#include "dos_out.h"

namespace {
int32_t append(void* ctx, const uint8_t* bytes, int32_t n)
{
    static_cast<std::string*>(ctx)->append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    return n;
}
}  // namespace

stream_capture::stream_capture(int stream) : stream_(stream)
{
    plat_set_sink(static_cast<int16_t>(stream_), append, &bytes_);
}

stream_capture::~stream_capture() { plat_set_sink(static_cast<int16_t>(stream_), nullptr, nullptr); }

std::string stream_capture::text()
{
    plat_flush(static_cast<int16_t>(stream_));
    return bytes_;
}
