// Replacing a file whole on a POSIX host.
//
// A regular file is written to a new file in the same folder and renamed
// over the old one once every write and the close have succeeded.  The new
// file is made with O_TMPFILE where the file system has it (it has no name
// until it is complete, so a process killed while writing leaves nothing)
// and is then linked under a short hidden name for the rename; elsewhere it
// is made under that hidden name at once.  An unnamed file's hidden name
// lives only while every signal is held; for a file named from the start,
// SIGINT, SIGTERM and SIGHUP remove the name before they end the process.
//
// What cannot be replaced by renaming is written where it is:
// - the process's own descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N):
//   a duplicate of the descriptor is written, so the bytes go where it
//   stands, appending when it appends, and nothing is truncated;
// - a file with more than one hard link (renaming would split the links),
//   and a file reached through another process's descriptor in /proc: the
//   new bytes overwrite the old and the file is cut to their length only
//   once they were all written, under an exclusive lock (flock) from the
//   opening to the close, so that two writers take turns;
// - a pipe, terminal or device: opened write-only and written, never
//   truncated (a FIFO that nobody reads is refused, not waited on);
// - an existing file in a folder where nothing can be made, or one whose
//   owner and group the new file cannot be given (another user's file, the
//   process's own of a group it is not in): in place, as a file with hard
//   links, so that it keeps them and its mode.
#include "host_replace.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <fcntl.h>
#include <initializer_list>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class how {
    TEMP_UNNAMED,   // O_TMPFILE, linked and renamed at commit
    TEMP_NAMED,     // a hidden name from the start, renamed at commit
    IN_PLACE,       // overwritten, cut at commit
    DIRECT,         // not a regular file: written as it is
};

constexpr int MAX_LINK_STEPS = 40;

// Hidden names that exist until their rename, for the signal handler.
constexpr int SLOTS = 4;
constexpr std::size_t PATH_ROOM = 4096;   // a path, its NUL included
char slot_name[SLOTS][PATH_ROOM];
volatile sig_atomic_t slot_used[SLOTS];

constexpr int CLEANED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// Every signal, made once: the handlers' mask (nothing interrupts the
// cleaning up) and what hold_signals blocks (no handler runs, and nothing
// that can be held ends the process, between a hidden name's making and its
// renaming).  One call of the C library where a set of the three would take
// two, each the dynamic loader's to find at the first call.
const sigset_t& held_set()
{
    static sigset_t set;
    static bool made = false;
    if (!made) {
        sigfillset(&set);
        made = true;
    }
    return set;
}

void on_signal(int sig)
{
    for (int i = 0; i < SLOTS; ++i) {
        if (slot_used[i])
            ::unlink(slot_name[i]);
    }
    std::signal(sig, SIG_DFL);
    ::raise(sig);
}

void install_handlers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    for (int sig : CLEANED_SIGNALS) {
        struct sigaction old;
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL)
            continue;   // ignored (nohup) or handled by the program: left so
        struct sigaction act;
        std::memset(&act, 0, sizeof act);
        act.sa_handler = on_signal;
        act.sa_mask = held_set();
        ::sigaction(sig, &act, nullptr);
    }
}

// Keeps a hidden name for the handler; -1 when every slot is taken (the
// name is then not removed on a signal) or the name is too long.
int hold_name(const char* name)
{
    const std::size_t n = std::strlen(name);
    if (n >= PATH_ROOM)
        return -1;
    for (int i = 0; i < SLOTS; ++i) {
        if (!slot_used[i]) {
            std::memcpy(slot_name[i], name, n + 1);
            slot_used[i] = 1;
            return i;
        }
    }
    return -1;
}

void drop_name(int slot)
{
    if (slot >= 0)
        slot_used[slot] = 0;
}

// Hold every signal that can be held (SIGINT, SIGTERM and SIGHUP among
// them) back while a hidden name is made and renamed, so that none ends the
// process between the two, and let them through again.  (Calls rather than an object whose destructor does it:
// that would need the C++ runtime's unwinder in the program, as close and
// open may unwind on thread cancellation.)
void hold_signals(sigset_t* old) { ::sigprocmask(SIG_BLOCK, &held_set(), old); }
void release_signals(const sigset_t* old) { ::sigprocmask(SIG_SETMASK, old, nullptr); }

// Puts first and then second into out (PATH_ROOM bytes); false, with errno
// ENAMETOOLONG, when they do not fit.  first is either out itself (its
// first first_len bytes kept) or does not overlap it.
bool join(char* out, const char* first, std::size_t first_len, const char* second)
{
    // Byte loops that stop at a NUL or at the end of the room: no string
    // function of the C library for the dynamic loader to find on the way.
    if (first_len >= PATH_ROOM) {
        errno = ENAMETOOLONG;
        return false;
    }
    if (out != first) {
        for (std::size_t i = 0; i < first_len && first[i] != '\0'; ++i)
            out[i] = first[i];
    }
    for (std::size_t at = first_len;; ++at, ++second) {
        if (at == PATH_ROOM) {
            errno = ENAMETOOLONG;
            return false;
        }
        out[at] = *second;
        if (*second == '\0')
            return true;
    }
}

// The length of the folder part of path, its last '/' included (0 for a
// name in the current folder).
std::size_t folder_length(const char* path)
{
    std::size_t n = 0;
    for (std::size_t i = 0; path[i] != '\0'; ++i) {
        if (path[i] == '/')
            n = i + 1;
    }
    return n;
}

// The number that text holds in decimal digits and nothing else; -1 for
// any other text.
int descriptor_number(const char* text)
{
    if (*text == '\0')
        return -1;
    int n = 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9' || n > (INT_MAX - 9) / 10)
            return -1;
        n = n * 10 + (*text - '0');
    }
    return n;
}

// The process's own descriptor that path names (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N and the like), or -1.
int own_descriptor(const char* path)
{
    if (std::strcmp(path, "/dev/stdin") == 0)
        return 0;
    if (std::strcmp(path, "/dev/stdout") == 0)
        return 1;
    if (std::strcmp(path, "/dev/stderr") == 0)
        return 2;
    char by_id[32];
    std::snprintf(by_id, sizeof by_id, "/proc/%ld/fd/", static_cast<long>(::getpid()));
    for (const char* folder : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/", static_cast<const char*>(by_id)}) {
        const std::size_t n = std::strlen(folder);
        if (std::strncmp(path, folder, n) == 0)
            return descriptor_number(path + n);
    }
    return -1;
}

// The descriptor that the symbolic link at path stands for when it lies in
// the process's own descriptor folder, however that was reached
// (/dev/./fd/1); else -1.
int descriptor_link(const char* path)
{
    const std::size_t n = folder_length(path);
    const int number = descriptor_number(path + n);
    char folder[PATH_ROOM];
    if (number < 0 || !join(folder, path, n, n == 0 ? "." : ""))
        return -1;
    struct stat here, own;
    if (::stat(folder, &here) != 0 || ::stat("/proc/self/fd", &own) != 0)
        return -1;
    return here.st_dev == own.st_dev && here.st_ino == own.st_ino ? number : -1;
}

// The file that name leads to after every symbolic link along it is
// followed.  *descriptor is the process's own descriptor where the name or
// a link on the way names one (/dev/stdout), else -1; *via_proc when a link
// leads into /proc otherwise (another process's descriptor, which names an
// open file rather than a folder entry).  What is at the path then goes to
// *st with *st_errno 0, or *st_errno says why nothing can be looked at
// there; -1 when it is still to be looked at (via /proc).
bool follow_links(const char* name, char* path, int* descriptor, bool* via_proc, struct stat* st, int* st_errno)
{
    if (!join(path, "", 0, name))
        return false;
    *via_proc = false;
    for (int step = 0; step < MAX_LINK_STEPS; ++step) {
        *descriptor = own_descriptor(path);
        if (*descriptor >= 0)
            return true;
        const bool in_proc = std::strncmp(path, "/proc/", 6) == 0;
        if (in_proc && step > 0) {
            // A link led here.
            *via_proc = true;
            *st_errno = -1;
            return join(path, "", 0, name);
        }
        if (::lstat(path, st) != 0) {
            *st_errno = errno;
            return true;
        }
        *st_errno = 0;
        if (!S_ISLNK(st->st_mode))
            return true;
        *descriptor = descriptor_link(path);
        if (*descriptor >= 0)
            return true;
        if (in_proc) {
            *via_proc = true;
            *st_errno = -1;
            return join(path, "", 0, name);
        }
        char link[PATH_ROOM];
        const ssize_t n = ::readlink(path, link, sizeof link - 1);
        if (n < 0)
            return false;
        link[n] = '\0';
        if (!join(path, path, link[0] == '/' ? 0 : folder_length(path), link))
            return false;
    }
    errno = ELOOP;
    return false;
}

mode_t new_file_mode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A short hidden name in the folder of target (PATH_ROOM bytes into out),
// different on every call.  false when it does not fit.  The name need not
// be unpredictable (it is only ever made with O_EXCL or linkat, which fail
// on a name that exists, and then the next one is tried): seed keeps
// processes apart (the new file's inode number, or the process ID before
// there is a file), the stack's address (placed at random where the system
// does that) and a counter vary it further.
bool hidden_name(const char* target, char* out, unsigned long seed)
{
    static unsigned long counter = 0;
    const unsigned long where = reinterpret_cast<std::uintptr_t>(&counter) ^ reinterpret_cast<std::uintptr_t>(out);
    unsigned long v = (where >> 4) ^ (seed << 20) ^ (++counter * 0x9E3779B9ul);
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    char name[10] = ".vx";
    for (int i = 3; i < 9; ++i) {
        name[i] = digits[v % 36];
        v /= 36;
    }
    name[9] = '\0';
    return join(out, target, folder_length(target), name);
}

int open_unnamed(const char* target, mode_t mode)
{
#ifdef O_TMPFILE
    // The file is given its name through /proc/self/fd at commit.
    static int have_proc = -1;   // not known yet
    if (have_proc < 0) {
        struct stat st;
        have_proc = ::lstat("/proc/self/fd", &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
    }
    if (!have_proc)
        return -1;
    char folder[PATH_ROOM];
    const std::size_t n = folder_length(target);
    if (!join(folder, target, n, n == 0 ? "." : ""))
        return -1;
    int fd;
    do
        fd = ::open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
#else
    (void)target;
    (void)mode;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

int open_named(const char* target, mode_t mode, char* name)
{
    for (int tries = 0; tries < 100; ++tries) {
        if (!hidden_name(target, name, static_cast<unsigned long>(::getpid())))
            return -1;
        const int fd = ::open(name, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Opens what is at name write-only without waiting: a FIFO that nobody
// reads is refused (ENXIO) rather than waited on.  A handle that is kept
// for writing goes through blocking() first, so that writes then wait as
// usual; one that only shows the file writable is closed as it is.
int open_existing(const char* name)
{
    int fd;
    do
        fd = ::open(name, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int blocking(int fd)
{
    if (fd >= 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Holds an exclusive lock on the file of fd until fd is closed, so that two
// programs writing one file in place take turns rather than tear it (the
// one's bytes cut to the other's length).  Where the file system has no
// locks, the file is written unlocked.
int locked(int fd)
{
    if (fd >= 0) {
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    return fd;
}

// A handle of its own on the process's descriptor n, which writes where n
// stands and as n was opened (appending or not); -1 with errno EBADF when n
// is not open for writing.
int open_descriptor(int n)
{
    const int flags = ::fcntl(n, F_GETFL);
    if (flags < 0)
        return -1;
    if ((flags & O_ACCMODE) == O_RDONLY) {
        errno = EBADF;
        return -1;
    }
    return ::fcntl(n, F_DUPFD_CLOEXEC, 3);
}

}  // namespace

struct host_replace {
    how kind;
    int fd;
    char target[PATH_ROOM];   // the name renamed over (links followed)
    char temp[PATH_ROOM];     // the hidden name, once there is one; else empty
    int slot;             // its slot for the signal handler, or -1
    bool existed;
    struct stat old;      // the old file, when it existed
};

namespace {

// Gives the new file the old one's owner and group where they differ (the
// usual case, the process's own file, needs nothing); false when the
// process may not.
bool keep_owner(host_replace* r)
{
    struct stat now;
    if (::fstat(r->fd, &now) != 0)
        return false;
    if (now.st_uid == r->old.st_uid && now.st_gid == r->old.st_gid)
        return true;
    return ::fchown(r->fd, r->old.st_uid, r->old.st_gid) == 0;
}

// Closes the new file and removes its hidden name, if it has one.
void drop_new_file(host_replace* r)
{
    ::close(r->fd);
    r->fd = -1;
    if (r->temp[0] != '\0') {
        ::unlink(r->temp);
        r->temp[0] = '\0';
    }
    drop_name(r->slot);
    r->slot = -1;
}

}  // namespace

host_replace* host_replace_open(const char* name)
{
    if (name[0] == '\0') {
        errno = ENOENT;
        return nullptr;
    }
    // malloc, not calloc: the two paths need not be cleared, and clearing
    // them would cost more than the rest of the opening.
    auto* r = static_cast<host_replace*>(std::malloc(sizeof(host_replace)));
    if (r == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    r->kind = how::DIRECT;
    r->fd = -1;
    r->temp[0] = '\0';
    r->slot = -1;
    r->existed = false;
    int descriptor = -1;
    bool via_proc = false;
    struct stat st;
    int st_errno = 0;
    if (!follow_links(name, r->target, &descriptor, &via_proc, &st, &st_errno)) {
        const int err = errno;
        std::free(r);
        errno = err;
        return nullptr;
    }
    if (descriptor >= 0) {
        r->fd = open_descriptor(descriptor);
        if (r->fd < 0) {
            const int err = errno;
            std::free(r);
            errno = err;
            return nullptr;
        }
        return r;
    }
    if (st_errno < 0)
        st_errno = ::stat(r->target, &st) == 0 ? 0 : errno;
    if (st_errno == 0) {
        r->existed = true;
        r->old = st;
        // Even a file that is to be replaced must be writable as it stands.
        const int fd = open_existing(r->target);
        if (fd < 0) {
            const int err = errno;
            std::free(r);
            errno = err;
            return nullptr;
        }
        if (!S_ISREG(st.st_mode) || via_proc || st.st_nlink > 1) {
            r->kind = S_ISREG(st.st_mode) ? how::IN_PLACE : how::DIRECT;
            r->fd = r->kind == how::IN_PLACE ? locked(blocking(fd)) : blocking(fd);
            return r;
        }
        ::close(fd);
    } else if (st_errno != ENOENT) {
        std::free(r);
        errno = st_errno;
        return nullptr;
    }

    const mode_t mode = r->existed ? (r->old.st_mode & 0777) : new_file_mode();
    r->kind = how::TEMP_UNNAMED;
    r->fd = open_unnamed(r->target, mode);
    if (r->fd < 0) {
        // The hidden name exists from here on, not only while signals are
        // held: the handlers remove it.
        r->kind = how::TEMP_NAMED;
        install_handlers();
        sigset_t old;
        hold_signals(&old);
        r->fd = open_named(r->target, 0600, r->temp);
        if (r->fd < 0)
            r->temp[0] = '\0';
        if (r->fd >= 0)
            r->slot = hold_name(r->temp);
        release_signals(&old);
    }
    if (r->fd >= 0 && r->existed && !keep_owner(r)) {
        // The new file could not be given the old one's owner and group
        // (another user's file, or the process's own of a group it is not
        // in): the old file is written in place, which keeps them, and so
        // who may read it.
        drop_new_file(r);
        r->kind = how::IN_PLACE;
        r->fd = locked(blocking(open_existing(r->target)));
    }
    if (r->fd < 0 && r->existed && (errno == EACCES || errno == EPERM)) {
        // A writable file in a folder that takes no new names.
        r->kind = how::IN_PLACE;
        r->fd = locked(blocking(open_existing(r->target)));
    }
    if (r->fd < 0) {
        const int err = errno;
        std::free(r);
        errno = err;
        return nullptr;
    }
    return r;
}

int host_replace_handle(host_replace* r) { return r->fd; }

namespace {

// The old file's mode on the new one, which has its owner and group since
// the opening (a change of owner there cleared the set-user-ID bit).
bool keep_mode(host_replace* r)
{
    if (r->existed) {
        // Nothing is changed that the new file already has (the usual
        // case: its mode within the umask).
        struct stat now;
        if (::fstat(r->fd, &now) == 0 && (now.st_mode & 07777) == (r->old.st_mode & 07777))
            return true;
        return ::fchmod(r->fd, r->old.st_mode & 07777) == 0;
    }
    return r->kind != how::TEMP_NAMED || ::fchmod(r->fd, new_file_mode()) == 0;
}

bool close_checked(host_replace* r)
{
    const int fd = r->fd;
    r->fd = -1;
    return ::close(fd) == 0;
}

void discard(host_replace* r)
{
    if (r->fd >= 0)
        ::close(r->fd);
    r->fd = -1;
    if (r->temp[0] != '\0')
        ::unlink(r->temp);
    drop_name(r->slot);
    std::free(r);
}

// Names the new file (an unnamed one gets its hidden name first) and
// renames it over the target, signals held.
bool name_temp(host_replace* r)
{
    if (r->kind == how::TEMP_UNNAMED) {
        char proc[32] = "/proc/self/fd/";
        char digits[12];
        int n = 0;
        for (unsigned v = static_cast<unsigned>(r->fd); n == 0 || v != 0; v /= 10)
            digits[n++] = static_cast<char>('0' + v % 10);
        char* p = proc + 14;
        while (n > 0)
            *p++ = digits[--n];
        *p = '\0';
        struct stat st;
        const unsigned long seed = ::fstat(r->fd, &st) == 0 ? static_cast<unsigned long>(st.st_ino) : 0;
        for (int tries = 0;; ++tries) {
            if (hidden_name(r->target, r->temp, seed) &&
                ::linkat(AT_FDCWD, proc, AT_FDCWD, r->temp, AT_SYMLINK_FOLLOW) == 0)
                break;  // no handler needs the name: signals are held until its rename
            // Not made: nothing to remove.
            r->temp[0] = '\0';
            if (errno != EEXIST || tries == 100)
                return false;
        }
    }
    if (!close_checked(r))
        return false;
    if (::rename(r->temp, r->target) != 0)
        return false;
    r->temp[0] = '\0';
    drop_name(r->slot);
    r->slot = -1;
    return true;
}

bool commit_temp(host_replace* r)
{
    if (!keep_mode(r))
        return false;
    sigset_t old;
    hold_signals(&old);
    if (name_temp(r)) {
        release_signals(&old);
        return true;
    }
    // A hidden name that was made is removed before the signals come
    // through: an unnamed file's name is held only here, with no handler.
    const int err = errno;
    if (r->temp[0] != '\0') {
        ::unlink(r->temp);
        r->temp[0] = '\0';
    }
    drop_name(r->slot);
    r->slot = -1;
    release_signals(&old);
    errno = err;
    return false;
}

}  // namespace

int16_t host_replace_commit(host_replace* r)
{
    bool ok = false;
    switch (r->kind) {
    case how::TEMP_UNNAMED:
    case how::TEMP_NAMED:
        ok = commit_temp(r);
        break;
    case how::IN_PLACE: {
        const off_t end = ::lseek(r->fd, 0, SEEK_CUR);
        ok = end >= 0 && ::ftruncate(r->fd, end) == 0;
        ok = close_checked(r) && ok;
        break;
    }
    case how::DIRECT:
        ok = close_checked(r);
        break;
    }
    if (ok) {
        discard(r);
        return 1;
    }
    const int err = errno;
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
