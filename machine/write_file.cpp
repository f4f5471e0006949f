#include "write_file.h"

#include "dos_out.h"
#include "host_file.h"
#include "host_replace.h"

int16_t plat_write_file(const char* name, const void* bytes, int32_t n)
{
    host_replace* r = host_replace_open(name);
    if (r == nullptr) {
        plat_report(PLAT_CANNOT_OPEN, name);
        return 0;
    }
    const bool written = n == 0 || (n > 0 && host_write(host_replace_handle(r), bytes, n) == n);
    if (!written) {
        host_replace_cancel(r);
        plat_report(PLAT_WRITE_ERROR, name);
        return 0;
    }
    if (!host_replace_commit(r)) {
        plat_report(PLAT_WRITE_ERROR, name);
        return 0;
    }
    return 1;
}
