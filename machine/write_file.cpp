#include "write_file.h"

#include <cerrno>

#include "host_file.h"
#include "host_replace.h"

namespace {

int16_t fail(plat_result* r, plat_status status, const char* name, int err)
{
    if (r != nullptr)
        *r = plat_failed(status, name, err);
    return 0;
}

}  // namespace

int16_t plat_write_file_result(const char* name, const void* bytes, int32_t n, plat_result* r)
{
    host_replace* replace = host_replace_open(name);
    if (replace == nullptr)
        return fail(r, plat_status::cannot_open, name, errno);
    // A short write leaves no reason of the host's: errno is cleared first
    // so that an old value is not taken for one.
    errno = 0;
    const bool written = n == 0 || (n > 0 && host_write(host_replace_handle(replace), bytes, n) == n);
    if (!written) {
        const int err = n < 0 ? 0 : errno;
        host_replace_cancel(replace);
        return fail(r, plat_status::write_error, name, err);
    }
    errno = 0;
    if (!host_replace_commit(replace))
        return fail(r, plat_status::write_error, name, errno);
    if (r != nullptr)
        *r = plat_result{};
    return 1;
}

int16_t plat_write_file(const char* name, const void* bytes, int32_t n)
{
    plat_result r;
    const int16_t done = plat_write_file_result(name, bytes, n, &r);
    if (!done)
        plat_report_result(r);
    return done;
}
