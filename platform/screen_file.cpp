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

// Creates every missing folder on the way to the file, private to the user.
bool make_parent_dirs(const char* path)
{
    char dir[sizeof path_buf];
    std::snprintf(dir, sizeof dir, "%s", path);
    for (char* p = dir + 1; *p != '\0'; ++p) {
        if (*p != '/')
            continue;
        *p = '\0';
        if (::mkdir(dir, 0700) != 0 && errno != EEXIST)
            return false;
        *p = '/';
    }
    return true;
}

// Puts a zero-filled screen file in place at once: built beside the target
// and linked to its name, so that no other process ever sees it short.
bool create_screen_file(const char* path)
{
    if (!make_parent_dirs(path))
        return false;
    char tmp[sizeof path_buf + 16];
    std::snprintf(tmp, sizeof tmp, "%s.XXXXXX", path);
    int fd = ::mkstemp(tmp);
    if (fd < 0)
        return false;
    bool ok = ::ftruncate(fd, PLAT_SCREEN_BYTES) == 0 && ::fchmod(fd, 0600) == 0;
    ::close(fd);
    if (ok && ::link(tmp, path) != 0 && errno != EEXIST)
        ok = false;
    ::unlink(tmp);
    return ok;
}

}  // namespace

const char* plat_screen_path()
{
    const char* env = std::getenv("VEXA_SCREEN");
    if (env != nullptr && env[0] != '\0') {
        std::snprintf(path_buf, sizeof path_buf, "%s", env);
        return path_buf;
    }
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        std::snprintf(path_buf, sizeof path_buf, "%s/vexa/screen", state);
        return path_buf;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return nullptr;
    std::snprintf(path_buf, sizeof path_buf, "%s/.local/state/vexa/screen", home);
    return path_buf;
}

int16_t plat_screen_open(plat_screen* s, int16_t writable)
{
    s->mem = nullptr;
    s->fd = -1;
    const char* path = plat_screen_path();
    if (path == nullptr) {
        plat_puts(PLAT_STDERR, "cannot find the screen: set VEXA_SCREEN or HOME\n");
        return 0;
    }
    int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC;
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
