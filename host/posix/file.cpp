/*
 * Wraps POSIX file calls behind plain int handles, giving lengths and byte counts as int32_t.
 * Opening, reading and writing start again when a signal interrupts them, so callers never handle
 * EINTR there. The standard stream check records which of descriptors 0 to 2 it filled, and a
 * later query reads that record.
 */
#include "host_file.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int host_open_read(const char* name)
{
    int fd;
    do
        fd = ::open(name, O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

int host_open_read_regular(const char* name)
{
    int fd;
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    do
        fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return HOST_NOT_REGULAR;
    }
    // Reads of a regular file never wait; the flag goes all the same.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

namespace {

// The standard streams that host_ensure_std_streams opened on the null device.
bool std_was_closed[3] = {false, false, false};

}  // namespace

// Call before opening other files: one opened while a standard descriptor is closed could take its
// number and then pass for that stream.
bool host_ensure_std_streams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free handle is this one.
        const int got = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (got != fd) {
            if (got >= 0)
                ::close(got);
            return false;
        }
        std_was_closed[fd] = true;
    }
    return true;
}

bool host_std_stream_was_closed(int handle)
{
    return handle >= 0 && handle <= 2 && std_was_closed[handle];
}

int32_t host_file_length(int handle)
{
    struct stat st;
    if (::fstat(handle, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    // Longer files report INT32_MAX, so that result means at least this many bytes.
    if (st.st_size > INT32_MAX)
        return INT32_MAX;
    return static_cast<int32_t>(st.st_size);
}

int32_t host_read(int handle, void* buf, int32_t n)
{
    auto* p = static_cast<char*>(buf);
    int32_t done = 0;
    // Short reads are joined: for n = 10, reads of 4 and 6 return 10. Less than n means the end
    // came first.
    while (done < n) {
        ssize_t r = ::read(handle, p + done, static_cast<size_t>(n - done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0)
            break;
        done += static_cast<int32_t>(r);
    }
    return done;
}

int32_t host_write(int handle, const void* buf, int32_t n)
{
    const auto* p = static_cast<const char*>(buf);
    int32_t done = 0;
    while (done < n) {
        ssize_t w = ::write(handle, p + done, static_cast<size_t>(n - done));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            // An error discards the count, even though earlier rounds may already have written
            // bytes.
            return -1;
        }
        if (w == 0)
            break;
        done += static_cast<int32_t>(w);
    }
    return done;
}

void host_close(int handle) { ::close(handle); }

bool host_path_id(const char* path, host_file_id* id)
{
    struct stat st;
    // stat follows symbolic links, so a link and its target get the same device and file numbers.
    if (::stat(path, &st) != 0)
        return false;
    id->device = static_cast<uint64_t>(st.st_dev);
    id->file = static_cast<uint64_t>(st.st_ino);
    id->size = static_cast<int64_t>(st.st_size);
    return true;
}
