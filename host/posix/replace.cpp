// Replacing a file whole on a POSIX host.
//
// host_replace_open looks at what the name leads to (look_up), chooses the
// way it is written (choose) and opens it that way (open_as); the commit
// finishes that way, and a cancel leaves the target as it was.  The ways:
//
// - DESCRIPTOR: one of the process's own descriptors (/dev/stdout,
//   /dev/fd/N, /proc/self/fd/N): a duplicate of it is written, so the bytes
//   go where it stands, appending when it appends, and nothing is cut.
// - DIRECT: a pipe, terminal or device: opened write-only and written,
//   never truncated (a FIFO that nobody reads is refused, not waited on).
// - IN_PLACE: a file with more than one hard link (renaming would split the
//   links), or one reached through another process's descriptor in /proc:
//   the new bytes overwrite the old and the file is cut to their length
//   only once they were all written, under an exclusive lock (flock) from
//   the opening to the close, so that two writers take turns.
// - NEW_FILE: any other regular file, new or existing: written to a new
//   file in the same folder and renamed over the old one once every write
//   and the close have succeeded.  The new file is made with O_TMPFILE
//   where the file system has it (it has no name until it is complete, so
//   a process killed while writing leaves nothing) and is then linked under
//   a short hidden name for the rename; elsewhere it is made under that
//   hidden name at once.  An unnamed file's hidden name lives only while
//   every signal is held; for a file named from the start, SIGINT, SIGTERM
//   and SIGHUP remove the name before they end the process.  The new file
//   takes the old one's owner and group when it is made and its mode at the
//   commit.  An existing file in a folder where nothing can be made, or one
//   whose owner and group the new file cannot be given (another user's
//   file, the process's own of a group it is not in), is written IN_PLACE
//   instead, and so keeps them.
#include "host_path.h"
#include "host_replace.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The ways of writing a target (above).
enum class how { DESCRIPTOR, DIRECT, IN_PLACE, NEW_FILE };

constexpr std::size_t PATH_ROOM = HOST_PATH_ROOM;
constexpr int MAX_LINK_STEPS = 40;

}  // namespace

struct host_replace {
    how kind;
    int fd;
    char target[PATH_ROOM];   // the file written or renamed over (links followed)
    char temp[PATH_ROOM];     // the new file's hidden name while it has one; else empty
    int slot;                 // that name's slot for the signal handler, or -1
    bool existed;
    struct stat old;          // the old file, when it existed
};

namespace {

// --- Paths (host_path_join: host_path.h) --------------------------------

// Whether path begins with prefix.  (Not string_view::starts_with: it goes
// through substr, whose range check would bring the C++ runtime's
// exceptions into every program.)
bool begins_with(std::string_view path, std::string_view prefix)
{
    return path.size() >= prefix.size() && std::memcmp(path.data(), prefix.data(), prefix.size()) == 0;
}

// The folder part of path, its last '/' included (empty for a name in the
// current folder).
std::string_view folder_of(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : std::string_view(path.data(), slash + 1);
}

// What follows the folder part of path.
std::string_view last_name(std::string_view path)
{
    path.remove_prefix(folder_of(path).size());
    return path;
}

// The folder part of path as a folder to open ("." for the current one).
bool folder_into(char* out, const char* path)
{
    const std::string_view folder = folder_of(path);
    return host_path_join(out, folder.empty() ? "." : folder, "");
}

// The number that text holds in decimal digits and nothing else; -1 for
// any other text.
int descriptor_number(std::string_view text)
{
    if (text.empty())
        return -1;
    int n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || n > (INT_MAX - 9) / 10)
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The folders whose entries are the process's own descriptors by number.
constexpr std::string_view OWN_DESCRIPTOR_FOLDERS[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"};

// The process's own descriptor that path names by one of its usual names
// (/dev/stdout, /dev/fd/N, /proc/self/fd/N), or -1.
int own_descriptor(std::string_view path)
{
    if (path == "/dev/stdin")
        return 0;
    if (path == "/dev/stdout")
        return 1;
    if (path == "/dev/stderr")
        return 2;
    for (const std::string_view folder : OWN_DESCRIPTOR_FOLDERS) {
        if (begins_with(path, folder)) {
            path.remove_prefix(folder.size());
            return descriptor_number(path);
        }
    }
    return -1;
}

// The descriptor that the symbolic link at path stands for when it lies in
// the process's own descriptor folder, however that was reached
// (/dev/./fd/1, /proc/PID/fd/1); else -1.
int descriptor_link(const char* path)
{
    const int number = descriptor_number(last_name(path));
    char folder[PATH_ROOM];
    if (number < 0 || !folder_into(folder, path))
        return -1;
    struct stat here, own;
    if (::stat(folder, &here) != 0 || ::stat("/proc/self/fd", &own) != 0)
        return -1;
    return here.st_dev == own.st_dev && here.st_ino == own.st_ino ? number : -1;
}

// --- What a name leads to -----------------------------------------------

// What a name leads to, once every symbolic link along it is followed.
struct found {
    int descriptor = -1;     // the process's own descriptor that it names, or -1
    bool via_proc = false;   // reached through another process's descriptor in /proc
    bool exists = false;
    struct stat st {};       // what is there, when it exists
};

// What is at path itself (the link in /proc followed); false with errno
// when nothing can be looked at there.
bool look_at(const char* path, found* f)
{
    f->exists = ::stat(path, &f->st) == 0;
    return f->exists || errno == ENOENT;
}

// Follows the symbolic links along name into path (PATH_ROOM bytes) and
// says what is there.  A link of another process's descriptor names an
// open file rather than a folder entry: path is then name itself, to be
// opened through /proc.  false, with errno set, when nothing can be written
// there (a link that leads nowhere it can be read, a folder that is not
// one, too many links).
bool look_up(const char* name, char* path, found* f)
{
    if (name[0] == '\0') {
        errno = ENOENT;
        return false;
    }
    if (!host_path_join(path, name, ""))
        return false;
    for (int step = 0; step < MAX_LINK_STEPS; ++step) {
        f->descriptor = own_descriptor(path);
        if (f->descriptor >= 0)
            return true;
        const bool in_proc = begins_with(path, "/proc/");
        if (in_proc && step > 0) {
            // A link led here.
            f->via_proc = true;
            return host_path_join(path, name, "") && look_at(path, f);
        }
        if (::lstat(path, &f->st) != 0)
            return errno == ENOENT;   // nothing there yet: a new file
        if (!S_ISLNK(f->st.st_mode)) {
            f->exists = true;
            return true;
        }
        f->descriptor = descriptor_link(path);
        if (f->descriptor >= 0)
            return true;
        if (in_proc) {
            f->via_proc = true;
            return look_at(path, f);
        }
        char link[PATH_ROOM];
        const ssize_t n = ::readlink(path, link, sizeof link - 1);
        if (n < 0)
            return false;
        const std::string_view to(link, static_cast<std::size_t>(n));
        if (!host_path_join(path, begins_with(to, "/") ? std::string_view() : folder_of(path), to))
            return false;
    }
    errno = ELOOP;
    return false;
}

// --- Choosing the way ---------------------------------------------------

// The way each kind of target is written (above, and host_replace.h).
how choose(const found& f)
{
    if (f.descriptor >= 0)
        return how::DESCRIPTOR;
    if (!f.exists)
        return how::NEW_FILE;
    if (!S_ISREG(f.st.st_mode))
        return how::DIRECT;
    if (f.via_proc || f.st.st_nlink > 1)
        return how::IN_PLACE;
    return how::NEW_FILE;
}

// --- Signals, for the new file's hidden name ------------------------------

// Hidden names that exist until their rename, for the signal handler.
constexpr int SLOTS = 4;
char slot_name[SLOTS][PATH_ROOM];
volatile sig_atomic_t slot_used[SLOTS];

constexpr int CLEANED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// Every signal: the handlers' mask (nothing interrupts the cleaning up) and
// what hold_signals blocks (no handler runs, and nothing that can be held
// ends the process, between a hidden name's making and its renaming).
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

// Installed for the first file named from the start: a program that never
// makes one runs with the handlers it had.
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

// Holds back every signal that can be held (SIGINT, SIGTERM and SIGHUP
// among them) while a hidden name is made and renamed, so that none ends
// the process between the two, and lets them through again.  Calls, not an
// object whose destructor lets them through: open and close may unwind on
// thread cancellation, and a destructor would bring the C++ runtime's
// unwinder into every program.
void hold_signals(sigset_t* old) { ::sigprocmask(SIG_BLOCK, &held_set(), old); }
void release_signals(const sigset_t* old) { ::sigprocmask(SIG_SETMASK, old, nullptr); }

// --- Opening each way ---------------------------------------------------

// Opens what is at path write-only without waiting: a FIFO that nobody
// reads is refused (ENXIO) rather than waited on.  A handle that is kept
// for writing goes through blocking() first, so that writes then wait as
// usual; one that only shows the file writable is closed as it is.
int open_existing(const char* path)
{
    int fd;
    do
        fd = ::open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int blocking(int fd)
{
    if (fd >= 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Even a file that is to be replaced must be writable as it stands.
bool writable(const host_replace* r)
{
    const int fd = open_existing(r->target);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// A handle of its own on the process's descriptor n, which writes where n
// stands and as n was opened (appending or not); false with errno EBADF
// when n is not open for writing.
bool open_descriptor(host_replace* r, int n)
{
    const int flags = ::fcntl(n, F_GETFL);
    if (flags < 0)
        return false;
    if ((flags & O_ACCMODE) == O_RDONLY) {
        errno = EBADF;
        return false;
    }
    r->fd = ::fcntl(n, F_DUPFD_CLOEXEC, 3);
    return r->fd >= 0;
}

bool open_direct(host_replace* r)
{
    r->fd = blocking(open_existing(r->target));
    return r->fd >= 0;
}

// The old file, held under an exclusive lock until the close, so that two
// programs writing it take turns rather than tear it (the one's bytes cut
// to the other's length).  Where the file system has no locks, the file is
// written unlocked.
bool open_in_place(host_replace* r)
{
    r->fd = blocking(open_existing(r->target));
    if (r->fd < 0)
        return false;
    while (::flock(r->fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    return true;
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
    return host_path_join(out, folder_of(target), name);
}

// A new file without a name in the folder of target; it is given its name
// through /proc/self/fd at the commit.  -1 where the file system or the
// host has no such files.
int make_unnamed(const char* target, mode_t mode)
{
#ifdef O_TMPFILE
    static int have_proc = -1;   // not known yet
    if (have_proc < 0) {
        struct stat st;
        have_proc = ::lstat("/proc/self/fd", &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
    }
    char folder[PATH_ROOM];
    if (!have_proc || !folder_into(folder, target))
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

// A new file under a hidden name (into name) beside target, private to the
// process's user until the commit gives it its mode.
int make_named(const char* target, char* name)
{
    for (int tries = 0; tries < 100; ++tries) {
        if (!hidden_name(target, name, static_cast<unsigned long>(::getpid())))
            return -1;
        const int fd = ::open(name, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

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

// Closes r's handle and removes the new file's hidden name, if it has one.
void drop_files(host_replace* r)
{
    if (r->fd >= 0)
        ::close(r->fd);
    r->fd = -1;
    if (r->temp[0] != '\0')
        ::unlink(r->temp);
    r->temp[0] = '\0';
    drop_name(r->slot);
    r->slot = -1;
}

// The new file: unnamed where the file system can, else under a hidden name
// (made with signals held, so that the handler knows it from the start).
// false with errno set when none can be made, and with EPERM when it cannot
// be given the old file's owner and group (it is then gone).
bool open_new_file(host_replace* r)
{
    r->fd = make_unnamed(r->target, r->existed ? (r->old.st_mode & 0777) : new_file_mode());
    if (r->fd < 0) {
        install_handlers();
        sigset_t old;
        hold_signals(&old);
        r->fd = make_named(r->target, r->temp);
        if (r->fd >= 0)
            r->slot = hold_name(r->temp);
        else
            r->temp[0] = '\0';
        release_signals(&old);
        if (r->fd < 0)
            return false;
    }
    if (r->existed && !keep_owner(r)) {
        drop_files(r);
        errno = EPERM;
        return false;
    }
    return true;
}

// Opens r's target the way chosen for what look_up found there; false with
// errno set when it cannot be written.
bool open_as(host_replace* r, how kind, const found& f)
{
    r->kind = kind;
    r->existed = f.exists;
    r->old = f.st;
    switch (kind) {
    case how::DESCRIPTOR:
        return open_descriptor(r, f.descriptor);
    case how::DIRECT:
        return open_direct(r);
    case how::IN_PLACE:
        return open_in_place(r);
    case how::NEW_FILE:
        if (r->existed && !writable(r))
            return false;
        if (open_new_file(r))
            return true;
        if (!r->existed || (errno != EACCES && errno != EPERM))
            return false;
        // A writable file in a folder that takes no new names, or one whose
        // owner and group a new file cannot have (another user's file, the
        // process's own of a group it is not in): written in place, it
        // keeps them, and so who may read it.
        r->kind = how::IN_PLACE;
        return open_in_place(r);
    }
    return false;
}

// --- Committing each way ------------------------------------------------

bool close_checked(host_replace* r)
{
    const int fd = r->fd;
    r->fd = -1;
    return ::close(fd) == 0;
}

// A descriptor's duplicate, or what is not a regular file: closed.
bool commit_direct(host_replace* r) { return close_checked(r); }

// Cut to what was written, then closed (which lets the lock go).
bool commit_in_place(host_replace* r)
{
    const off_t end = ::lseek(r->fd, 0, SEEK_CUR);
    const bool cut = end >= 0 && ::ftruncate(r->fd, end) == 0;
    return close_checked(r) && cut;
}

// The old file's mode on the new one, which has its owner and group since
// it was made (a change of owner there cleared the set-user-ID bit); a new
// file named from the start gets the mode the process gives new files.
bool keep_mode(host_replace* r)
{
    if (!r->existed)
        return r->temp[0] == '\0' || ::fchmod(r->fd, new_file_mode()) == 0;
    // Nothing is changed that the new file already has (the usual case:
    // its mode within the umask).
    struct stat now;
    if (::fstat(r->fd, &now) == 0 && (now.st_mode & 07777) == (r->old.st_mode & 07777))
        return true;
    return ::fchmod(r->fd, r->old.st_mode & 07777) == 0;
}

// Gives an unnamed new file its hidden name (signals are held until its
// rename, so no handler needs to know it).
bool name_unnamed(host_replace* r)
{
    char proc[32];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", r->fd);
    struct stat st;
    const unsigned long seed = ::fstat(r->fd, &st) == 0 ? static_cast<unsigned long>(st.st_ino) : 0;
    for (int tries = 0;; ++tries) {
        if (hidden_name(r->target, r->temp, seed) && ::linkat(AT_FDCWD, proc, AT_FDCWD, r->temp, AT_SYMLINK_FOLLOW) == 0)
            return true;
        r->temp[0] = '\0';   // not made: nothing to remove
        if (errno != EEXIST || tries == 100)
            return false;
    }
}

// The new file, its mode given, named, closed and renamed over the target,
// signals held from the naming to the rename.  A hidden name that was made
// is removed before the signals come through when anything failed.
bool commit_new_file(host_replace* r)
{
    if (!keep_mode(r))
        return false;
    sigset_t old;
    hold_signals(&old);
    const bool done =
        (r->temp[0] != '\0' || name_unnamed(r)) && close_checked(r) && ::rename(r->temp, r->target) == 0;
    const int err = errno;
    if (done)
        r->temp[0] = '\0';
    drop_files(r);
    release_signals(&old);
    errno = err;
    return done;
}

// Closes what is open, removes a hidden name that is left and frees r,
// errno kept as it was: how every open that fails, every commit and every
// cancel ends.
void discard(host_replace* r)
{
    const int err = errno;
    drop_files(r);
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
    r->temp[0] = '\0';
    r->slot = -1;
    found f;
    if (!look_up(name, r->target, &f) || !open_as(r, choose(f), f)) {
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
    case how::DESCRIPTOR:
    case how::DIRECT:
        done = commit_direct(r);
        break;
    case how::IN_PLACE:
        done = commit_in_place(r);
        break;
    case how::NEW_FILE:
        done = commit_new_file(r);
        break;
    }
    discard(r);
    return done;
}

void host_replace_cancel(host_replace* r) { discard(r); }
