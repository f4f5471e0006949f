// Replacing a file whole on a Windows host.
//
// host_replace_open looks at what the name leads to (look_up), chooses the
// way it is written (choose) and opens it that way (open_as); the commit
// finishes that way, and a cancel leaves the target as it was.  The ways:
//
// - DIRECT: a device (NUL, the console, a serial port) or a pipe: opened
//   write-only and written as it is, never replaced.
// - NEW_FILE: a file, new or existing: the new contents go to a new file
//   beside it ("~vxPID-N.tmp" in its folder), which is flushed to the
//   disk, closed and moved over the target (MoveFileEx) once every write
//   succeeded.  An existing file must be writable as it stands: a folder,
//   and a file marked read-only, are refused (the mark is what a user sees
//   on Windows, whoever runs the program).
//
// Every name is held as the wide calls take it (long_path.h), so a target
// and its new file may have names of any length.
#include "host_path.h"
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

#include "long_path.h"
#include "win_errno.h"

namespace {

// The ways of writing a target (above).
enum class how { DIRECT, NEW_FILE };

constexpr std::size_t PATH_ROOM = HOST_PATH_ROOM;

}  // namespace

struct host_replace {
    how kind;
    int fd;
    wchar_t* target;          // the file written or moved over
    wchar_t* temp;            // the new file's name while it has one; else null
    bool existed;
    DWORD old_attributes;     // the old file's, when it existed
};

namespace {

// --- What a name leads to -----------------------------------------------

// What a name leads to.
struct found {
    bool exists = false;
    DWORD type = FILE_TYPE_UNKNOWN;   // what GetFileType says of it
    DWORD attributes = 0;             // a file's or a folder's
};

// Puts name as the wide calls take it into *path and says what is there,
// opened for a look only (which a device and, with backup semantics, a
// folder allow).  false, with errno set, when nothing can be written there
// (no name, a missing folder, a device that cannot be opened).
bool look_up(const char* name, wchar_t** path, found* f)
{
    *path = long_path_of(name);
    if (*path == nullptr)
        return false;
    const HANDLE h = CreateFileW(*path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return true;   // nothing there yet: a new file
        errno = win_errno(error);
        return false;
    }
    f->exists = true;
    f->type = GetFileType(h);
    BY_HANDLE_FILE_INFORMATION info;
    if (f->type == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info))
        f->attributes = info.dwFileAttributes;
    CloseHandle(h);
    return true;
}

// --- Choosing the way ---------------------------------------------------

// The way each kind of target is written (above, and host_replace.h).
how choose(const found& f)
{
    if (f.exists && f.type != FILE_TYPE_DISK)
        return how::DIRECT;
    return how::NEW_FILE;
}

// --- Opening each way ---------------------------------------------------

// Opens what is at path write-only, as it is.
int open_existing(const wchar_t* path) { return _wopen(path, _O_WRONLY | _O_BINARY | _O_NOINHERIT); }

// Even a file that is to be replaced must be writable as it stands: not a
// folder, not marked read-only, and open to writing.
bool writable(const host_replace* r)
{
    if ((r->old_attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        errno = EISDIR;
        return false;
    }
    if ((r->old_attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        errno = EACCES;
        return false;
    }
    const int fd = open_existing(r->target);
    if (fd < 0)
        return false;
    _close(fd);
    return true;
}

bool open_direct(host_replace* r)
{
    r->fd = open_existing(r->target);
    return r->fd >= 0;
}

// The folder part of name: everything up to its last separator (or the
// drive's colon), empty for a name in the current folder.
std::string_view folder_of(const char* name)
{
    const std::string_view n(name);
    const std::size_t cut = n.find_last_of("\\/:");
    return cut == std::string_view::npos ? std::string_view() : n.substr(0, cut + 1);
}

// A new file beside the target (named name) under a short name of its own,
// "~vxPID-N.tmp" in the target's folder (short, so that a target whose own
// name is near the 255 characters a name may have still gets one), put
// into *made while the file is there; the name is different on every
// call: the process ID keeps processes apart, a counter the files of one
// process.
int make_named(const char* name, wchar_t** made)
{
    static unsigned counter = 0;
    const std::string_view folder = folder_of(name);
    for (int tries = 0; tries < 100; ++tries) {
        char leaf[48];
        std::snprintf(leaf, sizeof leaf, "~vx%lu-%u.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                      counter++);
        char temp[PATH_ROOM];
        if (!host_path_join(temp, folder, leaf))
            return -1;
        wchar_t* path = long_path_of(temp);
        if (path == nullptr)
            return -1;
        const int fd = _wopen(path, _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            *made = path;
            return fd;
        }
        const int err = errno;
        std::free(path);
        errno = err;
        if (err != EEXIST)
            return -1;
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
    if (r->temp != nullptr)
        DeleteFileW(r->temp);
    std::free(r->temp);
    r->temp = nullptr;
}

// The new file beside the target named name; false with errno set when
// none can be made.
bool open_new_file(host_replace* r, const char* name)
{
    r->fd = make_named(name, &r->temp);
    return r->fd >= 0;
}

// Opens r's target, named name, the way chosen for what look_up found
// there; false with errno set when it cannot be written.
bool open_as(host_replace* r, const char* name, how kind, const found& f)
{
    r->kind = kind;
    r->existed = f.exists;
    r->old_attributes = f.attributes;
    switch (kind) {
    case how::DIRECT:
        return open_direct(r);
    case how::NEW_FILE:
        if (r->existed && !writable(r))
            return false;
        return open_new_file(r, name);
    }
    return false;
}

// --- Committing each way ------------------------------------------------

bool close_checked(host_replace* r)
{
    const int fd = r->fd;
    r->fd = -1;
    return _close(fd) == 0;
}

// A device or a pipe: closed.
bool commit_direct(host_replace* r) { return close_checked(r); }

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
    if (!MoveFileExW(r->temp, r->target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        set_errno_from_last_error();
        return false;
    }
    std::free(r->temp);
    r->temp = nullptr;
    return true;
}

// Closes what is open, removes a new file that is left and frees r,
// errno kept as it was: how every open that fails, every commit and every
// cancel ends.
void discard(host_replace* r)
{
    const int err = errno;
    drop_files(r);
    std::free(r->target);
    std::free(r);
    errno = err;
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
    r->target = nullptr;
    r->temp = nullptr;
    found f;
    if (!look_up(name, &r->target, &f) || !open_as(r, name, choose(f), f)) {
        discard(r);
        return nullptr;
    }
    return r;
}

int host_replace_handle(host_replace* r) { return r->fd; }

bool host_replace_commit(host_replace* r)
{
    bool done = false;
    switch (r->kind) {
    case how::DIRECT:
        done = commit_direct(r);
        break;
    case how::NEW_FILE:
        done = commit_new_file(r);
        break;
    }
    discard(r);
    return done;
}

void host_replace_cancel(host_replace* r) { discard(r); }
