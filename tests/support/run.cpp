#include "support/run.h"

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A wrapper starts the program by a file path, and that path becomes its
// argv[0].  The programs name themselves by the text after the last
// backslash, so the path is a link named a backslash and the test's argv[0]
// in a private folder: the program still sees the name the test gave it.
// A name holding "/" cannot be a link's name; the program's own path is
// used then.
std::string wrapped_name(const std::string& path, const std::string& argv0)
{
    static std::string dir;
    if (argv0.find('/') != std::string::npos)
        return path;
    if (dir.empty()) {
        std::string templ = "/tmp/vexa-wrap-XXXXXX";
        if (mkdtemp(templ.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        dir = templ;
        std::atexit([] {
            std::string cmd = "rm -rf '" + dir + "'";
            if (std::system(cmd.c_str()) != 0) {
            }
        });
    }
    std::string link = dir + "/\\" + argv0;
    unlink(link.c_str());
    if (symlink(path.c_str(), link.c_str()) != 0)
        throw std::runtime_error("symlink failed");
    return link;
}

}  // namespace

run_result run_program(const std::string& path, const std::vector<std::string>& argv,
                       const std::map<std::string, std::string>& env, const std::string& cwd)
{
    // With a standard stream closed (a CI run without standard input), a
    // pipe could get its number; keep 0 to 2 taken.
    int spare;
    while ((spare = open("/dev/null", O_RDWR)) >= 0 && spare <= 2) {
    }
    if (spare > 2)
        close(spare);
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
        throw std::runtime_error("pipe failed");

    // VEXA_RUN_WRAPPER (words split at blanks, such as a valgrind command
    // line) runs the project's own programs under a checking tool.
    std::vector<std::string> words;
    std::string exec_path = path;
    const char* wrapper = std::getenv("VEXA_RUN_WRAPPER");
    std::string bin_dir = program_path("");
    if (wrapper != nullptr && *wrapper != '\0' && path.compare(0, bin_dir.size(), bin_dir) == 0) {
        std::string w = wrapper;
        for (std::size_t at = 0; at < w.size();) {
            std::size_t end = w.find(' ', at);
            if (end == std::string::npos)
                end = w.size();
            if (end > at)
                words.push_back(w.substr(at, end - at));
            at = end + 1;
        }
        exec_path = words[0];
        words.push_back(wrapped_name(path, argv[0]));
        words.insert(words.end(), argv.begin() + 1, argv.end());
    } else {
        words = argv;
    }
    std::vector<char*> args;
    for (const std::string& a : words)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    std::vector<std::string> env_strings;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string s = *e;
        std::string key = s.substr(0, s.find('='));
        if (env.count(key) == 0)
            env_strings.push_back(s);
    }
    for (const auto& [k, v] : env)
        env_strings.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (std::string& s : env_strings)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        close(out_pipe[1]);
        close(err_pipe[1]);
        close(devnull);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(127);
        execve(exec_path.c_str(), args.data(), envp.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);

    run_result r;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            } else {
                sinks[i]->append(buf, static_cast<size_t>(n));
            }
        }
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return r;
}
