// The two DOS text streams into memory.
#include "core_capture.h"

#include "dos_out.h"

namespace {

std::vector<uint8_t> out_bytes;
std::string err_bytes;

int32_t to_out(void*, const uint8_t* bytes, int32_t n)
{
    out_bytes.insert(out_bytes.end(), bytes, bytes + n);
    return n;
}

int32_t to_err(void*, const uint8_t* bytes, int32_t n)
{
    err_bytes.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
    return n;
}

void set_sinks()
{
    static bool set = false;
    if (!set) {
        plat_set_sink(PLAT_STDOUT, to_out, nullptr);
        plat_set_sink(PLAT_STDERR, to_err, nullptr);
        set = true;
    }
}

}  // namespace

void core_capture_begin()
{
    set_sinks();
    // Flushing comes before clearing: text still buffered in a stream from earlier work would
    // otherwise reach the sinks later and be taken for this capture's.
    plat_flush(PLAT_STDOUT);
    plat_flush(PLAT_STDERR);
    out_bytes.clear();
    err_bytes.clear();
}

std::vector<uint8_t> core_capture_output()
{
    plat_flush(PLAT_STDOUT);
    return out_bytes;
}

std::string core_capture_error_line()
{
    plat_flush(PLAT_STDERR);
    std::string text;
    for (std::size_t i = 0; i < err_bytes.size(); ++i) {
        // Only a CR directly before an LF is dropped: "a\r\n" becomes "a\n", while a lone CR or
        // one as the very last byte stays.
        if (err_bytes[i] == '\r' && i + 1 < err_bytes.size() && err_bytes[i + 1] == '\n')
            continue;
        text += err_bytes[i];
    }
    // Strips the whole run of newlines at the end, so output of blank lines alone gives an empty
    // string.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}
