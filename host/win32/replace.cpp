// A new file beside the target, moved over it once written and flushed.
#include "host_replace.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <sys/stat.h>
#include <windows.h>

#include "win_errno.h"

struct host_replace {
    std::string target;
    std::string tmp;
    int fd;
};

namespace {

void discard(host_replace* r)
{
    if (r->fd >= 0)
        _close(r->fd);
    DeleteFileA(r->tmp.c_str());
    delete r;
}

}  // namespace

host_replace* host_replace_open(const char* name)
{
    auto* r = new host_replace{name, "", -1};
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%lu-%u.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                      counter++);
        r->tmp = r->target + suffix;
        r->fd = _open(r->tmp.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                      _S_IREAD | _S_IWRITE);
        if (r->fd >= 0 || errno != EEXIST)
            break;
    }
    if (r->fd < 0) {
        const int err = errno;
        delete r;
        errno = err;
        return nullptr;
    }
    return r;
}

int host_replace_handle(host_replace* r) { return r->fd; }

int16_t host_replace_commit(host_replace* r)
{
    bool ok = _commit(r->fd) == 0;
    int err = errno;
    if (_close(r->fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    r->fd = -1;
    if (ok && !MoveFileExA(r->tmp.c_str(), r->target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        err = win_errno(GetLastError());
    }
    if (ok) {
        delete r;
        return 1;
    }
    discard(r);
    errno = err;
    return 0;
}

void host_replace_cancel(host_replace* r)
{
    const int err = errno;
    discard(r);
    errno = err;
}
