// Replacing a file whole on a Windows host.
//
// host_replace_open opens the one way every target is written here, and
// the commit finishes it; a cancel leaves the target as it was.
//
// - NEW_FILE: the new contents go to a new file beside the target (its
//   name with ".PID-N.tmp" added), which is flushed to the disk, closed and
//   moved over the target (MoveFileEx) once every write succeeded.
#include "host_replace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string_view>
#include <sys/stat.h>
#include <windows.h>

#include "win_errno.h"

namespace {

constexpr std::size_t PATH_ROOM = 4096;   // a path, its NUL included

}  // namespace

struct host_replace {
    int fd;
    char target[PATH_ROOM];   // the file moved over
    char temp[PATH_ROOM];     // the new file's name while it has one; else empty
};

namespace {

// --- Paths ---------------------------------------------------------------

// first and then second into out (PATH_ROOM bytes); false, with errno
// ENAMETOOLONG, when they do not fit.  first may lie at the start of out.
bool join(char* out, std::string_view first, std::string_view second)
{
    if (first.size() + second.size() >= PATH_ROOM) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memmove(out, first.data(), first.size());
    std::memcpy(out + first.size(), second.data(), second.size());
    out[first.size() + second.size()] = '\0';
    return true;
}

// --- Opening each way ---------------------------------------------------

// A new file beside target under a name of its own (into name), different
// on every call: the process ID keeps processes apart, a counter the
// files of one process.
int make_named(const char* target, char* name)
{
    static unsigned counter = 0;
    for (int tries = 0; tries < 100; ++tries) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%lu-%u.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                      counter++);
        if (!join(name, target, suffix))
            return -1;
        const int fd = _open(name, _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Closes r's handle and removes the new file, if it has one.
void drop_files(host_replace* r)
{
    if (r->fd >= 0)
        _close(r->fd);
    r->fd = -1;
    if (r->temp[0] != '\0')
        DeleteFileA(r->temp);
    r->temp[0] = '\0';
}

// The new file; false with errno set when none can be made.
bool open_new_file(host_replace* r)
{
    r->fd = make_named(r->target, r->temp);
    if (r->fd < 0)
        r->temp[0] = '\0';
    return r->fd >= 0;
}

// --- Committing each way ------------------------------------------------

bool close_checked(host_replace* r)
{
    const int fd = r->fd;
    r->fd = -1;
    return _close(fd) == 0;
}

// The new file flushed to the disk, closed and moved over the target.
bool commit_new_file(host_replace* r)
{
    const bool flushed = _commit(r->fd) == 0;
    const int err = errno;
    if (!close_checked(r) || !flushed) {
        if (!flushed)
            errno = err;
        return false;
    }
    if (!MoveFileExA(r->temp, r->target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        set_errno_from_last_error();
        return false;
    }
    r->temp[0] = '\0';
    return true;
}

// Closes what is open, removes a new file that is left and frees r.
void discard(host_replace* r)
{
    drop_files(r);
    std::free(r);
}

}  // namespace

host_replace* host_replace_open(const char* name)
{
    auto* r = static_cast<host_replace*>(std::malloc(sizeof(host_replace)));
    if (r == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    r->fd = -1;
    r->temp[0] = '\0';
    if (!join(r->target, name, "") || !open_new_file(r)) {
        const int err = errno;
        discard(r);
        errno = err;
        return nullptr;
    }
    return r;
}

int host_replace_handle(host_replace* r) { return r->fd; }

int16_t host_replace_commit(host_replace* r)
{
    const bool done = commit_new_file(r);
    const int err = errno;
    discard(r);
    errno = err;
    return done ? 1 : 0;
}

void host_replace_cancel(host_replace* r)
{
    const int err = errno;
    discard(r);
    errno = err;
}
