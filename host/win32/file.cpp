// Files through the C runtime's low-level handles, every one in binary
// mode: no CR is added before LF on the way out, and a Ctrl-Z in a file is
// a byte like any other (the DOS text layer decides what it means).  Files
// are opened by their long wide names (long_path.h), so a name of any
// length can be read.
#include "host_file.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "long_path.h"

namespace {

// The standard streams start in text mode; they are put in binary mode
// before main runs, and again on first use by a program whose static
// constructors ran in another order.
bool binary_streams()
{
    static const bool done = [] {
        _setmode(0, _O_BINARY);
        _setmode(1, _O_BINARY);
        _setmode(2, _O_BINARY);
        return true;
    }();
    return done;
}

const bool streams_binary_at_start = binary_streams();

bool is_regular(int handle, struct _stati64* st)
{
    return _fstati64(handle, st) == 0 && (st->st_mode & _S_IFMT) == _S_IFREG;
}

// The file at name opened read-only; -1 with errno set.  Windows refuses to
// open a folder as a file with "access denied": errno then says what it is.
int open_for_reading(const char* name)
{
    const long_path path(name);
    if (!path)
        return -1;
    const int fd = _wopen(path.get(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0 && errno == EACCES) {
        const DWORD attributes = GetFileAttributesW(path.get());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            errno = EISDIR;
    }
    return fd;
}

}  // namespace

int host_open_read(const char* name)
{
    binary_streams();
    const int fd = open_for_reading(name);
    if (fd < 0)
        return -1;
    struct _stati64 st;
    if (_fstati64(fd, &st) != 0 || (st.st_mode & _S_IFMT) == _S_IFDIR) {
        _close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

// Windows has no pipes or devices that an open waits on, so the file is
// opened as it is and then checked.
int host_open_read_regular(const char* name)
{
    binary_streams();
    const int fd = open_for_reading(name);
    if (fd < 0)
        return -1;
    struct _stati64 st;
    if (!is_regular(fd, &st)) {
        _close(fd);
        return HOST_NOT_REGULAR;
    }
    return fd;
}

namespace {

// The standard streams that host_ensure_std_streams opened on the null device.
bool std_was_closed[3] = {false, false, false};

}  // namespace

bool host_ensure_std_streams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (_get_osfhandle(fd) != -1)
            continue;
        const int got = _open("NUL", (fd == 0 ? _O_RDONLY : _O_WRONLY) | _O_BINARY);
        if (got < 0)
            return false;
        if (got != fd) {
            const int ok = _dup2(got, fd);
            _close(got);
            if (ok != 0)
                return false;
        }
        std_was_closed[fd] = true;
    }
    binary_streams();
    return true;
}

bool host_std_stream_was_closed(int handle)
{
    return handle >= 0 && handle <= 2 && std_was_closed[handle];
}

int32_t host_file_length(int handle)
{
    struct _stati64 st;
    if (!is_regular(handle, &st))
        return -1;
    if (st.st_size > INT32_MAX)
        return INT32_MAX;
    return static_cast<int32_t>(st.st_size);
}

int32_t host_read(int handle, void* buf, int32_t n)
{
    binary_streams();
    auto* p = static_cast<char*>(buf);
    int32_t done = 0;
    while (done < n) {
        const int r = _read(handle, p + done, static_cast<unsigned>(n - done));
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        done += r;
    }
    return done;
}

int32_t host_write(int handle, const void* buf, int32_t n)
{
    binary_streams();
    const auto* p = static_cast<const char*>(buf);
    int32_t done = 0;
    while (done < n) {
        const int w = _write(handle, p + done, static_cast<unsigned>(n - done));
        if (w < 0)
            return -1;
        if (w == 0) {
            errno = ENOSPC;
            break;
        }
        done += w;
    }
    return done;
}

void host_close(int handle) { _close(handle); }

bool host_path_id(const char* path, host_file_id* id)
{
    const long_path name(path);
    if (!name)
        return false;
    HANDLE h = CreateFileW(name.get(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        set_errno_from_last_error();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    if (!ok)
        set_errno_from_last_error();
    CloseHandle(h);
    if (!ok)
        return false;
    id->device = info.dwVolumeSerialNumber;
    id->file = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    id->size = static_cast<int64_t>(static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
    return true;
}
