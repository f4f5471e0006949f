/*
 * Lets a front-end treat "-" as a file name beside real paths. Real names go to the host and
 * library calls, while "-" is routed to handle 0 for reading or straight to standard output for
 * writing. Failures on either route end in tool_report, so callers mostly only test the result.
 * Text printed through the DOS stream is separate: the flush functions at the end push it out and
 * tell whether it arrived.
 */
#include "tool_files.h"

#include <cerrno>
#include <cstring>

#include "dos_out.h"
#include "host_file.h"
#include "tool_main.h"
#include "tool_report.h"
#include "write_file.h"

namespace {

constexpr int STDIN_HANDLE = 0;

// Whether standard output takes what is written to it: not when it was
// closed at the start and stands on the null device.
bool stdout_open_at_start() { return !host_std_stream_was_closed(HOST_STDOUT); }

}  // namespace

arg_set* tool_parse(int16_t argc, const char* const* argv) { return args_parse_host(argc, argv); }

bool tool_is_standard(const char* name) { return std::strcmp(name, "-") == 0; }

const char* tool_file_label(const char* name, bool reading)
{
    if (!tool_is_standard(name))
        return name;
    return reading ? "standard input" : "standard output";
}

int tool_open_read(const char* name)
{
    if (tool_is_standard(name))
        return STDIN_HANDLE;
    const int fd = host_open_read(name);
    if (fd < 0)
        tool_report(TOOL_CANNOT_OPEN, name, std::strerror(errno));
    return fd;
}

void tool_close(int handle)
{
    // Handle 0 was never opened here, so it is left alone. A -1 from tool_open_read would go on to
    // host_close, so callers test for it first.
    if (handle != STDIN_HANDLE)
        host_close(handle);
}

bool tool_write_file(const char* name, const void* bytes, int32_t n)
{
    if (tool_is_standard(name)) {
        // Cleared so that a short write which sets no errno doesn't report a reason left by an
        // earlier call.
        errno = 0;
        // The tests run in order: a negative count or a closed stream stops before host_write, and
        // n of 0 succeeds without calling it.
        if (n < 0 || !stdout_open_at_start() || (n > 0 && host_write(HOST_STDOUT, bytes, n) != n)) {
            // A refused or short write leaves no reason of the host's.
            const int err = n < 0 || !stdout_open_at_start() ? 0 : errno;
            tool_report(plat_failed(plat_status::write_error, "standard output", err));
            return false;
        }
        return true;
    }
    plat_result r;
    if (plat_write_file_result(name, bytes, n, &r))
        return true;
    tool_report(r);
    return false;
}

bool tool_load_vexa(vexa_image* img, const char* name, plat_result* r)
{
    plat_result result;
    bool loaded = false;
    if (!tool_is_standard(name)) {
        loaded = vexa_load_result(img, name, &result) != 0;
    } else {
        errno = 0;
        img->size = host_read(STDIN_HANDLE, img->pixels, VEXA_MAX_BYTES);
        loaded = vexa_lookup_size(img) != 0;
        // A size of -1 means the read itself failed, so it is told apart before the count is
        // judged as a wrong length.
        if (img->size < 0) {
            result = plat_failed(plat_status::cannot_read, tool_file_label(name, true), errno);
        } else if (!loaded) {
            result = plat_failed(plat_status::wrong_length, tool_file_label(name, true), 0);
            result.length = img->size;
        }
    }
    if (result.status == plat_status::cannot_open || result.status == plat_status::cannot_read)
        tool_report(result);
    if (r != nullptr)
        *r = result;
    return loaded;
}

bool tool_save_vexa(vexa_image* img, const char* name)
{
    if (!tool_is_standard(name)) {
        plat_result r;
        if (vexa_save_result(img, name, &r))
            return true;
        tool_report(r);
        return false;
    }
    // A size outside 0 to VEXA_MAX_BYTES becomes -1, which tool_write_file refuses before it
    // touches the pixels, so nothing past the limit is read.
    const int32_t n = img->size >= 0 && img->size <= VEXA_MAX_BYTES ? img->size : -1;
    return tool_write_file(name, img->pixels, n);
}

bool tool_stdout_reached()
{
    // Flushed before the closed-stream test, so the pending text is written out whichever way that
    // test goes.
    const bool flushed = plat_flush(PLAT_STDOUT) != 0;
    return flushed && stdout_open_at_start();
}

int tool_flush_output()
{
    if (tool_stdout_reached())
        return TOOL_DONE;
    tool_report(TOOL_WRITE_ERROR, "standard output");
    return TOOL_FAILED;
}
