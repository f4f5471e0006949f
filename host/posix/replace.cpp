// A new file beside the target, renamed over it once written.
#include "host_replace.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

struct host_replace {
    std::string target;
    std::string tmp;
    int fd;
    bool failed;    // a write went wrong: committing must fail
};

namespace {

mode_t file_mode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void discard(host_replace* r)
{
    if (r->fd >= 0)
        ::close(r->fd);
    ::unlink(r->tmp.c_str());
    delete r;
}

}  // namespace

host_replace* host_replace_open(const char* name)
{
    auto* r = new host_replace{name, std::string(name) + ".XXXXXX", -1, false};
    r->fd = ::mkstemp(r->tmp.data());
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
    bool ok = ::fchmod(r->fd, file_mode()) == 0 && ::fsync(r->fd) == 0;
    int err = errno;
    if (::close(r->fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    r->fd = -1;
    if (ok && ::rename(r->tmp.c_str(), r->target.c_str()) != 0) {
        ok = false;
        err = errno;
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
