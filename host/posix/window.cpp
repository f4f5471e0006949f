// The screen window as a file mapped with mmap(MAP_SHARED).
#include "host_window.h"

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host_path.h"

namespace {

constexpr size_t PATH_ROOM = 4096;

// Makes the folder dir, private to the user, or finds one there.
bool make_folder(const char* dir)
{
    if (::mkdir(dir, 0700) == 0)
        return true;
    // A folder that is already there may also answer with another error (a
    // read-only or foreign parent); it is fine as it is.
    const int err = errno;
    struct stat st;
    if (err == EEXIST || (::stat(dir, &st) == 0 && S_ISDIR(st.st_mode)))
        return true;
    errno = err;
    return false;
}

// Creates every missing folder on the way to the file, private to the user.
bool make_parent_dirs(const char* path)
{
    char dir[PATH_ROOM];
    if (!host_path_join(dir, path, ""))
        return false;
    // The root folder is there already.
    return host_make_parent_folders(dir, dir[0] != '\0' ? dir + 1 : nullptr, '/', make_folder);
}

// Writes the window's zero bytes.  Writing them, rather than only setting
// the length, gives the file all its blocks now, so a later store into the
// mapping never waits on a full disk.
bool write_zeros(int fd)
{
    static const uint8_t zeros[4096] = {};
    int32_t done = 0;
    while (done < HOST_WINDOW_BYTES) {
        int32_t n = HOST_WINDOW_BYTES - done;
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

// The guard's fault handler is installed at the first guard and stays, so a
// guard costs one system call, the look that it is still there (a window
// that compares the screen many times a second would otherwise pay three
// each time).  A handler that the program has put in its place since is
// taken as what was there before, and the guard's is installed again.
// Outside a guard a fault goes to what was there before: the handler puts it
// back and the faulting read runs again under it (a SIGBUS sent by another
// process is sent on).  SA_NODEFER leaves SIGBUS unblocked in the handler, so
// jumping out of it needs no saved signal mask.  The variables are volatile:
// the handler reads them in the middle of the work, which the compiler cannot
// see.
sigjmp_buf* volatile fault_exit = nullptr;
struct sigaction before_guard;
volatile sig_atomic_t guard_installed = 0;

void on_fault(int sig, siginfo_t* info, void*)
{
    if (fault_exit != nullptr)
        siglongjmp(*fault_exit, 1);
    ::sigaction(SIGBUS, &before_guard, nullptr);
    guard_installed = 0;
    if (info->si_code <= 0)
        ::raise(sig);
}

void install_guard()
{
    struct sigaction fault;
    std::memset(&fault, 0, sizeof fault);
    fault.sa_sigaction = on_fault;
    fault.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&fault.sa_mask);
    guard_installed = ::sigaction(SIGBUS, &fault, &before_guard) == 0 ? 1 : 0;
}

}  // namespace

int16_t host_window_open(const char* path, bool writable, host_window* w)
{
    w->mem = nullptr;
    w->handle = -1;
    w->mapping = 0;
    // Non-blocking, so that a pipe or device at the path is refused below
    // instead of keeping the open waiting; a regular file is unaffected.
    const int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    const int fd = ::open(path, flags);
    if (fd < 0)
        return errno == ENOENT ? HOST_WINDOW_MISSING : HOST_WINDOW_NO_OPEN;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != HOST_WINDOW_BYTES) {
        ::close(fd);
        return HOST_WINDOW_NOT_SCREEN;
    }
    const int prot = writable ? (PROT_READ | PROT_WRITE) : PROT_READ;
    void* mem = ::mmap(nullptr, HOST_WINDOW_BYTES, prot, MAP_SHARED, fd, 0);
    if (mem == MAP_FAILED) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return HOST_WINDOW_NO_MAP;
    }
    w->mem = static_cast<uint8_t*>(mem);
    w->handle = fd;
    return HOST_WINDOW_OK;
}

bool host_window_create(const char* path)
{
    if (!make_parent_dirs(path))
        return false;
    char tmp[PATH_ROOM + 16];
    std::snprintf(tmp, sizeof tmp, "%s.XXXXXX", path);
    const int fd = ::mkstemp(tmp);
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

void host_window_close(host_window* w)
{
    if (w->mem != nullptr)
        ::munmap(w->mem, HOST_WINDOW_BYTES);
    if (w->handle >= 0)
        ::close(static_cast<int>(w->handle));
    w->mem = nullptr;
    w->handle = -1;
}

bool host_window_whole(const host_window* w)
{
    struct stat st;
    return ::fstat(static_cast<int>(w->handle), &st) == 0 && st.st_size >= HOST_WINDOW_BYTES;
}

bool host_window_guard(void (*work)(void* ctx), void* ctx)
{
    struct sigaction now;
    if (!guard_installed || ::sigaction(SIGBUS, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) == 0 ||
        now.sa_sigaction != on_fault)
        install_guard();
    sigjmp_buf here;
    sigjmp_buf* outer = fault_exit;
    bool ok = true;
    if (sigsetjmp(here, 0) == 0) {
        fault_exit = &here;
        work(ctx);
    } else {
        ok = false;
    }
    fault_exit = outer;
    return ok;
}
