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

namespace {

// Handles from host_open_create that still have to be cut at close.
constexpr int MAX_CREATED = 8;
int created[MAX_CREATED] = {-1, -1, -1, -1, -1, -1, -1, -1};

bool remember_created(int fd)
{
    for (int& slot : created) {
        if (slot < 0) {
            slot = fd;
            return true;
        }
    }
    return false;
}

bool forget_created(int fd)
{
    for (int& slot : created) {
        if (slot == fd) {
            slot = -1;
            return true;
        }
    }
    return false;
}

}  // namespace

int host_open_create(const char* name)
{
    int fd;
    do
        fd = ::open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && !remember_created(fd)) {
        // No slot left to cut it later: empty it now.
        if (::ftruncate(fd, 0) != 0) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

int32_t host_file_length(int handle)
{
    struct stat st;
    if (::fstat(handle, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    if (st.st_size > INT32_MAX)
        return INT32_MAX;
    return static_cast<int32_t>(st.st_size);
}

int32_t host_read(int handle, void* buf, int32_t n)
{
    auto* p = static_cast<char*>(buf);
    int32_t done = 0;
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
            return -1;
        }
        if (w == 0)
            break;
        done += static_cast<int32_t>(w);
    }
    return done;
}

void host_close(int handle)
{
    if (forget_created(handle)) {
        off_t end = ::lseek(handle, 0, SEEK_CUR);
        if (end >= 0 && ::ftruncate(handle, end) != 0) {
            // The bytes were written; only the cut failed, as on a device.
        }
    }
    ::close(handle);
}
