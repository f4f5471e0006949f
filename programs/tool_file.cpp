/*
 * Writes a buffer through one replacement handle, which ends in either a cancel or a commit.
 */
#include "tool_file.h"

#include <cerrno>

#include "host_file.h"
#include "host_replace.h"

int16_t tool_replace_file(const char* name, const void* bytes, int32_t n)
{
    host_replace* r = host_replace_open(name);
    if (r == nullptr)
        return 0;
    if (n > 0 && host_write(host_replace_handle(r), bytes, n) != n) {
        // A short write may set no errno, yet a return of 0 promises one.
        if (errno == 0)
            errno = EIO;
        host_replace_cancel(r);
        return 0;
    }
    return host_replace_commit(r);
}
