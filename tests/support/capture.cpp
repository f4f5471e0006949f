/*
 * Registers itself as a stream's sink and keeps every write twice, joined into one string and as a
 * separate piece.
 */
#include "support/capture.h"

#include "dos_out.h"

int32_t stream_capture::take(void* ctx, const uint8_t* bytes, int32_t n)
{
    auto* self = static_cast<stream_capture*>(ctx);
    const std::string piece(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    self->bytes_ += piece;
    self->writes_.push_back(piece);
    return n;
}

stream_capture::stream_capture(plat_stream stream) : stream_(stream)
{
    plat_set_sink(stream_, take, this);
}

stream_capture::~stream_capture() { plat_set_sink(stream_, nullptr, nullptr); }

std::string stream_capture::text()
{
    // Output still buffered reaches take only through this flush.
    plat_flush(stream_);
    return bytes_;
}
