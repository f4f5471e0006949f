// The controlling terminal, /dev/tty, in raw mode.
#include "host_term.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr const char* TTY = "/dev/tty";

// Read by the signal handlers, so plain objects set before they are installed.
int tty = -1;
termios saved;
volatile sig_atomic_t raw = 0;
char restore_bytes[HOST_TERM_RESTORE_MAX];
volatile sig_atomic_t restore_len = 0;
// SIGPIPE is ignored while the terminal is open (when the program left it at
// its default), and put back at close.
bool pipe_ignored = false;

void restore_terminal()
{
    if (raw) {
        // Only write() here: this runs in the signal handlers too.
        for (sig_atomic_t done = 0; done < restore_len;) {
            const ssize_t n = ::write(tty, restore_bytes + done, static_cast<size_t>(restore_len - done));
            if (n <= 0 && errno != EINTR)
                break;
            if (n > 0)
                done = static_cast<sig_atomic_t>(done + n);
        }
        tcsetattr(tty, TCSANOW, &saved);
        raw = 0;
    }
}

termios raw_mode()
{
    termios t = saved;
    t.c_iflag &= static_cast<tcflag_t>(~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON));
    t.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

void enter_raw()
{
    const termios t = raw_mode();
    if (tcsetattr(tty, TCSANOW, &t) == 0)
        raw = 1;
}

// A signal that ends (or stops) the process: the terminal goes back first,
// then the signal takes its ordinary course.  After a stop the process
// comes back to raw mode.
void on_signal(int sig)
{
    const int saved_errno = errno;
    const bool was_raw = raw != 0;
    restore_terminal();
    std::signal(sig, SIG_DFL);
    raise(sig);
    if (sig == SIGTSTP) {
        std::signal(SIGTSTP, on_signal);
        if (was_raw)
            enter_raw();
    }
    errno = saved_errno;
}

void install_handlers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    std::atexit(restore_terminal);
    static const int SIGNALS[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP};
    for (int sig : SIGNALS) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL)
            continue;   // the program has its own plans for this signal
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = on_signal;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

}  // namespace

bool host_term_open(const char** name, const char** why)
{
    *name = TTY;
    const int fd = ::open(TTY, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    if (tcgetattr(fd, &saved) != 0) {
        *why = std::strerror(errno);
        ::close(fd);
        return false;
    }
    tty = fd;
    install_handlers();
    // A write to a pipe that nobody reads any more (the preview piped into
    // `head`) must not end the process with the terminal raw: it fails
    // instead, and the program reports it and closes the terminal.
    struct sigaction old;
    if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
        std::signal(SIGPIPE, SIG_IGN);
        pipe_ignored = true;
    }
    enter_raw();
    return true;
}

int32_t host_term_read(uint8_t* buf, int32_t n, int32_t timeout_ms)
{
    if (tty < 0)
        return -1;
    pollfd p = {tty, POLLIN, 0};
    int r;
    do
        r = ::poll(&p, 1, timeout_ms);
    while (r < 0 && errno == EINTR && timeout_ms < 0);
    if (r < 0 && errno != EINTR) {
        host_term_close();
        return -1;
    }
    if (r <= 0)
        return 0;
    const ssize_t got = ::read(tty, buf, static_cast<size_t>(n));
    if (got > 0)
        return static_cast<int32_t>(got);
    if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        host_term_close();
        return -1;
    }
    return 0;
}

void host_term_close()
{
    if (tty < 0)
        return;
    restore_terminal();
    ::close(tty);
    tty = -1;
    if (pipe_ignored) {
        std::signal(SIGPIPE, SIG_DFL);
        pipe_ignored = false;
    }
}

void host_term_on_restore(const char* bytes)
{
    restore_len = 0;
    const std::size_t n = bytes == nullptr ? 0 : std::strlen(bytes);
    if (n > static_cast<std::size_t>(HOST_TERM_RESTORE_MAX))
        return;
    std::memcpy(restore_bytes, bytes, n);
    restore_len = static_cast<sig_atomic_t>(n);
}

bool host_term_out_size(int32_t* columns, int32_t* rows)
{
    *columns = 0;
    *rows = 0;
    if (!::isatty(STDOUT_FILENO))
        return false;
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
        *columns = size.ws_col;
        *rows = size.ws_row;
    }
    return true;
}
