#include "platform/screen_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_out.h"

namespace {

char path_buf[4096];

enum class path_state { found, unknown, too_long };

// Puts first + rest into path_buf; false when the two do not fit whole.
bool put_path(const char* first, const char* rest)
{
    int n = std::snprintf(path_buf, sizeof path_buf, "%s%s", first, rest);
    return n >= 0 && static_cast<size_t>(n) < sizeof path_buf;
}

path_state find_path()
{
    const char* env = std::getenv("VEXA_SCREEN");
    if (env != nullptr && env[0] != '\0')
        return put_path(env, "") ? path_state::found : path_state::too_long;
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/')
        return put_path(state, "/vexa/screen") ? path_state::found : path_state::too_long;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return path_state::unknown;
    return put_path(home, "/.local/state/vexa/screen") ? path_state::found : path_state::too_long;
}

// Creates every missing folder on the way to the file, private to the user.
bool make_parent_dirs(const char* path)
{
    char dir[sizeof path_buf];
    std::snprintf(dir, sizeof dir, "%s", path);
    for (char* p = dir + 1; *p != '\0'; ++p) {
        if (*p != '/')
            continue;
        *p = '\0';
        if (::mkdir(dir, 0700) != 0) {
            // A folder that is already there may also answer with another
            // error (a read-only or foreign parent); it is fine as it is.
            int err = errno;
            struct stat st;
            if (err != EEXIST && (::stat(dir, &st) != 0 || !S_ISDIR(st.st_mode))) {
                errno = err;
                return false;
            }
        }
        *p = '/';
    }
    return true;
}

// Writes the screen's 65,536 zero bytes.  Writing them, rather than only
// setting the length, gives the file all its blocks now, so a later store
// into the mapping never waits on a full disk.
bool write_zeros(int fd)
{
    static const uint8_t zeros[4096] = {};
    int32_t done = 0;
    while (done < PLAT_SCREEN_BYTES) {
        int32_t n = PLAT_SCREEN_BYTES - done;
        if (n > static_cast<int32_t>(sizeof zeros))
            n = static_cast<int32_t>(sizeof zeros);
        ssize_t w = ::write(fd, zeros, static_cast<size_t>(n));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        done += static_cast<int32_t>(w);
    }
    return true;
}

// Puts a zero-filled screen file in place at once: built beside the target
// and linked to its name, so that no other process ever sees it short.  On
// failure errno tells why.
bool create_screen_file(const char* path)
{
    if (!make_parent_dirs(path))
        return false;
    char tmp[sizeof path_buf + 16];
    std::snprintf(tmp, sizeof tmp, "%s.XXXXXX", path);
    int fd = ::mkstemp(tmp);
    if (fd < 0)
        return false;
    bool ok = write_zeros(fd) && ::fchmod(fd, 0600) == 0;
    int err = errno;
    ::close(fd);
    // Another process may have put its own screen there meanwhile; that one
    // stays.
    if (ok && ::link(tmp, path) != 0 && errno != EEXIST) {
        ok = false;
        err = errno;
    }
    ::unlink(tmp);
    errno = err;
    return ok;
}

}  // namespace

const char* plat_screen_path() { return find_path() == path_state::found ? path_buf : nullptr; }

int16_t plat_screen_open(plat_screen* s, int16_t writable)
{
    s->mem = nullptr;
    s->fd = -1;
    switch (find_path()) {
    case path_state::found:
        break;
    case path_state::unknown:
        plat_puts(PLAT_STDERR, "cannot find the screen: set VEXA_SCREEN or HOME\n");
        return 0;
    case path_state::too_long:
        plat_printf(PLAT_STDERR, "the screen's path is longer than %ld bytes\n",
                    static_cast<long>(sizeof path_buf - 1));
        return 0;
    }
    const char* path = path_buf;
    // Non-blocking, so that a pipe or device at the path is refused below
    // instead of keeping the open waiting; a regular file is unaffected.
    int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(path, flags);
    if (fd < 0 && errno == ENOENT && writable) {
        if (!create_screen_file(path)) {
            plat_printf(PLAT_STDERR, "cannot create screen %s: %s\n", path, std::strerror(errno));
            return 0;
        }
        fd = ::open(path, flags);
    }
    if (fd < 0) {
        plat_printf(PLAT_STDERR, "cannot open screen %s: %s\n", path, std::strerror(errno));
        return 0;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != PLAT_SCREEN_BYTES) {
        plat_printf(PLAT_STDERR, "screen %s is not a %ld-byte screen file; left unchanged\n", path,
                    static_cast<long>(PLAT_SCREEN_BYTES));
        ::close(fd);
        return 0;
    }
    int prot = writable ? (PROT_READ | PROT_WRITE) : PROT_READ;
    void* mem = ::mmap(nullptr, PLAT_SCREEN_BYTES, prot, MAP_SHARED, fd, 0);
    if (mem == MAP_FAILED) {
        plat_printf(PLAT_STDERR, "cannot map screen %s: %s\n", path, std::strerror(errno));
        ::close(fd);
        return 0;
    }
    s->mem = static_cast<uint8_t*>(mem);
    s->fd = fd;
    return 1;
}

void plat_screen_close(plat_screen* s)
{
    if (s->mem != nullptr)
        ::munmap(s->mem, PLAT_SCREEN_BYTES);
    if (s->fd >= 0)
        ::close(s->fd);
    s->mem = nullptr;
    s->fd = -1;
}
