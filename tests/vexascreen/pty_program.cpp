/*
 * Runs a program on a pseudo-terminal of its own, so that a test can type at it, watch its output
 * and inspect its terminal settings. The constructor sets up the terminal and pipes and starts the
 * child; standard error goes to a pipe, and standard output goes to the terminal or, if asked, to
 * a second pipe. The reading methods share read_until and append to texts that are kept between
 * calls, so a search also finds what came earlier. wait collects the exit status once and
 * remembers it, and the other methods use it to tell whether the child still runs.
 */
#include "pty_program.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "background.h"

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

// Reads what fd has into *text until done(), the deadline, or the end of
// what can come (the other end closed).
template <typename Done>
void read_until(int fd, std::string* text, clock_type::time_point deadline, Done done)
{
    // done() is asked before the first poll, so text already held can satisfy the caller without
    // waiting. A negative fd, as out_ is after close_out, ends the loop at once.
    while (fd >= 0 && !done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
        if (left.count() <= 0)
            return;
        pollfd p = {fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        // A signal only interrupts the poll; the time left is worked out afresh, so retrying does
        // not extend the deadline.
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return;
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // 0 is the end of a pipe; an error is treated as the end too.
        if (n <= 0)
            return;
        text->append(buf, static_cast<std::size_t>(n));
    }
}

}  // namespace

pty_program::pty_program(const std::string& path, const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env, const setup& how)
{
    // O_NOCTTY keeps the terminal from becoming the test's own, and O_CLOEXEC keeps the test's
    // descriptors out of the started program.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    const std::string slave_name = ::ptsname(master_);
    slave_ = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0 || ::tcgetattr(slave_, &before_) != 0)
        throw std::runtime_error("cannot open " + slave_name);
    // What the program writes reaches the test as it was written (no LF
    // made into CR LF on the way).
    before_.c_oflag &= static_cast<tcflag_t>(~OPOST);
    if (::tcsetattr(slave_, TCSANOW, &before_) != 0)
        throw std::runtime_error("cannot set up " + slave_name);
    winsize size{};
    size.ws_col = static_cast<unsigned short>(how.columns);
    size.ws_row = static_cast<unsigned short>(how.rows);
    if (::ioctl(slave_, TIOCSWINSZ, &size) != 0)
        throw std::runtime_error("cannot set the terminal's size");

    int out_pipe[2] = {-1, -1};
    int err_pipe[2];
    if ((how.out_to_pipe && ::pipe2(out_pipe, O_CLOEXEC) != 0) || ::pipe2(err_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    std::vector<std::string> args = argv;
    std::vector<std::string> envs;
    // Inherited variables that env also names are dropped, so that each override appears once in
    // the child's environment.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string s = *e;
        if (env.count(s.substr(0, s.find('='))) == 0)
            envs.push_back(s);
    }
    for (const auto& [k, v] : env)
        envs.push_back(k + "=" + v);
    // Prepared before the fork, so that the child has nothing to allocate between fork and execve.
    // args and envs must live until then.
    std::vector<char*> argp = arg_pointers(args);
    std::vector<char*> envp = arg_pointers(envs);

    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // As a shell starts a command: a session whose terminal this is, and
        // the signals at their defaults (a test runner may ignore SIGPIPE).
        ::setsid();
        // Only a session leader without a terminal can take one, hence setsid first. Status 126
        // means that this step failed, 127 that execve did.
        const int tty = ::open(slave_name.c_str(), O_RDWR);
        if (tty < 0 || ::ioctl(tty, TIOCSCTTY, 0) != 0)
            ::_exit(126);
        std::signal(SIGPIPE, SIG_DFL);
        ::dup2(tty, 0);
        ::dup2(how.out_to_pipe ? out_pipe[1] : tty, 1);
        ::dup2(err_pipe[1], 2);
        ::execve(path.c_str(), argp.data(), envp.data());
        ::_exit(127);
    }
    // The parent gives up its copies of the write ends; while it held one, reading the pipe would
    // never reach the end.
    if (how.out_to_pipe) {
        ::close(out_pipe[1]);
        out_ = out_pipe[0];
    }
    ::close(err_pipe[1]);
    err_ = err_pipe[0];
}

pty_program::~pty_program()
{
    // A wait of 0 ms also collects a child that has already ended; -2 means it still runs and has
    // to be ended before the descriptors go.
    if (wait(std::chrono::milliseconds(0)) == -2)
        end_child(pid_);
    for (int fd : {master_, slave_, out_, err_}) {
        if (fd >= 0)
            ::close(fd);
    }
}

termios pty_program::now() const
{
    // Settings belong to the terminal and not to a descriptor, so the test's slave_ shows what the
    // program has set.
    termios t{};
    ::tcgetattr(slave_, &t);
    return t;
}

void pty_program::type(const std::string& bytes) const
{
    // Bytes written to the master side arrive as keyboard input; a short write counts as failure.
    if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("cannot type at the terminal");
}

const std::string& pty_program::terminal_until(const std::string& want, std::chrono::milliseconds limit)
{
    read_until(master_, &terminal_, clock_type::now() + limit,
               [&] { return !want.empty() && terminal_.find(want) != std::string::npos; });
    return terminal_;
}

const std::string& pty_program::terminal_to_end(std::chrono::milliseconds limit)
{
    // The test keeps slave_ open, so the master reports no end when the program exits. The end is
    // learned from wait instead, with reads of up to 20 ms in between.
    const auto deadline = clock_type::now() + limit;
    bool ended = false;
    do {
        // Asked before the read, so that one more read follows the exit and picks up the last
        // output.
        ended = wait(std::chrono::milliseconds(0)) != -2;
        // Once it has ended, what it wrote last is there to read at once.
        read_until(master_, &terminal_, std::min(deadline, clock_type::now() + std::chrono::milliseconds(20)),
                   [] { return false; });
    } while (!ended && clock_type::now() < deadline);
    return terminal_;
}

const std::string& pty_program::out_until(const std::string& want, std::chrono::milliseconds limit)
{
    read_until(out_, &out_text_, clock_type::now() + limit,
               [&] { return !want.empty() && out_text_.find(want) != std::string::npos; });
    return out_text_;
}

void pty_program::close_out()
{
    if (out_ >= 0)
        ::close(out_);
    // Marks the pipe as closed, so that neither the destructor nor a second call closes a
    // descriptor number that may have been reused.
    out_ = -1;
}

int pty_program::wait(std::chrono::milliseconds limit)
{
    const auto deadline = clock_type::now() + limit;
    // -2 stands for not yet ended. Once the status is known waitpid is not called again, as a
    // child can be collected only once.
    while (status_ == -2) {
        int ws = 0;
        const pid_t r = ::waitpid(pid_, &ws, WNOHANG);
        // An exit with 3 gives 3; an end by signal 15 gives 143, as a shell reports it.
        if (r == pid_)
            status_ = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
        else if (clock_type::now() >= deadline)
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

std::string pty_program::err()
{
    // While the program runs this returns only the text read so far, without waiting. The 5
    // seconds bound the read in case another process still holds the pipe's write end.
    if (wait(std::chrono::milliseconds(0)) != -2)
        read_until(err_, &err_text_, clock_type::now() + std::chrono::seconds(5), [] { return false; });
    return err_text_;
}
