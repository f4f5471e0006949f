/*
 * Starts a program with fork and execve, its output going to two files, and follows it by polling
 * waitpid without blocking. The constructor prepares the strings, pointers and files before it
 * forks, so the child makes only system calls. running() asks wait(), which asks reap() until the
 * child has ended and then keeps the result in status_. The destructor asks running() before it
 * signals the child.
 */
#include "background.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/tempdir.h"

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

// Inherited variables that env also names are skipped, so the program sees only the value from
// env.
std::vector<std::string> environment_with(const std::map<std::string, std::string>& env)
{
    std::vector<std::string> out;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string s = *e;
        if (env.count(s.substr(0, s.find('='))) == 0)
            out.push_back(s);
    }
    for (const auto& [k, v] : env)
        out.push_back(k + "=" + v);
    return out;
}

// Returns whether the child ended (its wait status in *status).
bool reap(pid_t pid, std::chrono::milliseconds limit, int* status)
{
    const auto deadline = clock_type::now() + limit;
    for (;;) {
        pid_t r = ::waitpid(pid, status, WNOHANG);
        // ECHILD means there is no such child left to wait for, which counts as ended; *status is
        // then not set.
        if (r == pid || (r < 0 && errno == ECHILD))
            return true;
        // Checked after waitpid, so a limit of 0 still looks once.
        if (clock_type::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

// The pointers lead into the strings, which must outlive the result and stay unchanged; execve
// needs the null at the end.
std::vector<char*> arg_pointers(std::vector<std::string>& strings)
{
    std::vector<char*> p;
    for (std::string& s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

void end_child(pid_t pid)
{
    int status = 0;
    ::kill(pid, SIGTERM);
    if (!reap(pid, std::chrono::seconds(5), &status)) {
        ::kill(pid, SIGKILL);
        reap(pid, std::chrono::seconds(5), &status);
    }
}

background_program::background_program(const std::string& path, const std::vector<std::string>& argv,
                                       const std::map<std::string, std::string>& env, const std::string& log_dir,
                                       const std::string& cwd)
{
    static int started = 0;
    err_path_ = log_dir + "/program-" + std::to_string(++started) + ".err";
    out_path_ = log_dir + "/program-" + std::to_string(started) + ".out";
    std::vector<std::string> args = argv;
    std::vector<std::string> envs = environment_with(env);
    std::vector<char*> argp = arg_pointers(args);
    std::vector<char*> envp = arg_pointers(envs);
    int err_fd = ::open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int out_fd = ::open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (err_fd < 0 || out_fd < 0)
        throw std::runtime_error("cannot make " + err_path_);
    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        ::dup2(devnull, 0);
        ::dup2(out_fd, 1);
        ::dup2(err_fd, 2);
        // The log files are already open, so a relative log_dir is not affected, but a relative
        // path is looked up from cwd.
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0)
            ::_exit(126);
        ::execve(path.c_str(), argp.data(), envp.data());
        ::_exit(127);
    }
    ::close(err_fd);
    ::close(out_fd);
}

background_program::~background_program()
{
    if (running())
        end_child(pid_);
}

bool background_program::running() { return wait(std::chrono::milliseconds(0)) == -2; }

int background_program::wait(std::chrono::milliseconds limit)
{
    // A child can be reaped only once, so later calls answer from the kept status.
    if (status_ != -2)
        return status_;
    int ws = 0;
    if (!reap(pid_, limit, &ws))
        return -2;
    status_ = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    return status_;
}

std::string background_program::err() const { return read_file(err_path_); }
std::string background_program::out() const { return read_file(out_path_); }

