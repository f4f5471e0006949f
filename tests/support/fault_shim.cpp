// A fault-injecting file seam, loaded into a built program with LD_PRELOAD.
// It stands between the program and the C library's file calls that change
// files, counts them as steps, and on request makes one of them fail or
// ends the process there:
//
//   VEXA_FAULT_KILL_AT=k     SIGKILL just before step k (from 1)
//   VEXA_FAULT_CALL=name     with VEXA_FAULT_AT=n: the n-th call of name (write,
//   VEXA_FAULT_AT=n          close, ftruncate, fsync, fchmod, fchown, open,
//   VEXA_FAULT_ERRNO=e       linkat, rename, unlink, flock) fails with errno e
//   VEXA_FAULT_SIGNAL=s      with VEXA_FAULT_SIGNAL_AT=k: signal s raised just
//   VEXA_FAULT_SIGNAL_AT=k   before step k
//   VEXA_FAULT_NO_TMPFILE=1  opens with O_TMPFILE fail (EOPNOTSUPP), uncounted,
//                            as on a file system without it
//   VEXA_FAULT_LOG=path      every step's call name, one a line, appended
//   VEXA_FAULT_HOLD_CALL=name  with VEXA_FAULT_HOLD_WHILE=path: the first
//   VEXA_FAULT_HOLD_WHILE=path call of name waits (logged first) for as long
//                            as path exists, so that a test can let another
//                            process run in between
//
// Steps are the calls that can change a file: opens for writing, writes,
// closes and the other calls on handles above 2 (the standard streams are
// left alone), and every rename, link and unlink; and flock, which decides
// who changes a file.
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

long steps = 0;
long calls_of_target = 0;

long env_long(const char* name)
{
    const char* v = std::getenv(name);
    return v != nullptr ? std::atol(v) : 0;
}

template <typename F>
F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void log_step(const char* name)
{
    const char* path = std::getenv("VEXA_FAULT_LOG");
    if (path == nullptr)
        return;
    using open_fn = int (*)(const char*, int, ...);
    using write_fn = ssize_t (*)(int, const void*, size_t);
    using close_fn = int (*)(int);
    static open_fn real_open = next<open_fn>("open");
    static write_fn real_write = next<write_fn>("write");
    static close_fn real_close = next<close_fn>("close");
    const int saved = errno;
    const int fd = real_open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        char line[64];
        const int n = std::snprintf(line, sizeof line, "%s\n", name);
        (void)real_write(fd, line, static_cast<size_t>(n));
        real_close(fd);
    }
    errno = saved;
}

// Waits while VEXA_FAULT_HOLD_WHILE exists when name is the first call of
// VEXA_FAULT_HOLD_CALL (for a minute at most: a test that never lets go
// does not hang for ever).
void hold(const char* name)
{
    static bool held = false;
    const char* call = std::getenv("VEXA_FAULT_HOLD_CALL");
    const char* path = std::getenv("VEXA_FAULT_HOLD_WHILE");
    if (held || call == nullptr || path == nullptr || std::strcmp(call, name) != 0)
        return;
    held = true;
    const int saved = errno;
    struct stat st;
    const timespec pause{0, 1000000};
    for (int waited = 0; waited < 60000 && ::stat(path, &st) == 0; ++waited)
        ::nanosleep(&pause, nullptr);
    errno = saved;
}

// One step: true when the call is to fail (errno set).
bool step(const char* name)
{
    ++steps;
    log_step(name);
    hold(name);
    if (steps == env_long("VEXA_FAULT_KILL_AT"))
        ::kill(::getpid(), SIGKILL);
    if (steps == env_long("VEXA_FAULT_SIGNAL_AT"))
        ::raise(static_cast<int>(env_long("VEXA_FAULT_SIGNAL")));
    const char* target = std::getenv("VEXA_FAULT_CALL");
    if (target == nullptr || std::strcmp(target, name) != 0)
        return false;
    if (++calls_of_target != env_long("VEXA_FAULT_AT"))
        return false;
    errno = static_cast<int>(env_long("VEXA_FAULT_ERRNO"));
    return true;
}

bool changes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

mode_t mode_arg(int flags, va_list ap)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

// True when an open with these flags is to fail as on a file system without
// O_TMPFILE.
bool no_tmpfile(int flags)
{
    if ((flags & O_TMPFILE) != O_TMPFILE || env_long("VEXA_FAULT_NO_TMPFILE") == 0)
        return false;
    errno = EOPNOTSUPP;
    return true;
}

// A call as the C library makes it, unless it is a step that is to fail.
template <typename R, typename... A>
R pass(const char* name, bool counted, A... args)
{
    if (counted && step(name))
        return static_cast<R>(-1);
    return next<R (*)(A...)>(name)(args...);
}

// An open, counted as the step "open" when it may change a file; the C
// library's open functions are called as the variadic functions they are.
template <typename F, typename... A>
int pass_open(const char* symbol, int flags, A... args)
{
    if (no_tmpfile(flags) || (changes(flags) && step("open")))
        return -1;
    return next<F>(symbol)(args...);
}

}  // namespace

extern "C" {

// The opens take a mode only with O_CREAT or O_TMPFILE.
#define VEXA_MODE_ARG(flags)                    \
    va_list ap;                                 \
    va_start(ap, flags);                        \
    const mode_t mode = mode_arg(flags, ap);    \
    va_end(ap)

int open(const char* path, int flags, ...)
{
    VEXA_MODE_ARG(flags);
    return pass_open<int (*)(const char*, int, ...)>("open", flags, path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    VEXA_MODE_ARG(flags);
    return pass_open<int (*)(const char*, int, ...)>("open64", flags, path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...)
{
    VEXA_MODE_ARG(flags);
    return pass_open<int (*)(int, const char*, int, ...)>("openat", flags, dir, path, flags, mode);
}

ssize_t write(int fd, const void* buf, size_t n) { return pass<ssize_t>("write", fd > 2, fd, buf, n); }

int close(int fd)
{
    if (fd > 2 && step("close")) {
        // The handle goes, as a failed close leaves it.
        next<int (*)(int)>("close")(fd);
        return -1;
    }
    return next<int (*)(int)>("close")(fd);
}

int ftruncate(int fd, off_t length) { return pass<int>("ftruncate", fd > 2, fd, length); }
int fsync(int fd) { return pass<int>("fsync", fd > 2, fd); }
int fchmod(int fd, mode_t mode) { return pass<int>("fchmod", fd > 2, fd, mode); }
int fchown(int fd, uid_t uid, gid_t gid) { return pass<int>("fchown", fd > 2, fd, uid, gid); }
int flock(int fd, int op) { return pass<int>("flock", fd > 2, fd, op); }
int rename(const char* from, const char* to) { return pass<int>("rename", true, from, to); }
int unlink(const char* path) { return pass<int>("unlink", true, path); }

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags)
{
    return pass<int>("linkat", true, from_dir, from, to_dir, to, flags);
}

}  // extern "C"
