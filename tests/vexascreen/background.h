// A program started in the background, for the tests that look at it while
// it runs (a window, a terminal server).
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// A program started in the background, with no input, its standard output
// and standard error kept in files in log_dir, in the folder cwd (when not
// empty); ended (if it still runs) and waited for when the object goes.
class background_program {
public:
    background_program(const std::string& path, const std::vector<std::string>& argv,
                       const std::map<std::string, std::string>& env, const std::string& log_dir,
                       const std::string& cwd = "");
    ~background_program();
    background_program(const background_program&) = delete;
    background_program& operator=(const background_program&) = delete;

    bool running();
    // The exit status once it ends within the time (-1 killed by a signal),
    // or -2 when it still runs.
    int wait(std::chrono::milliseconds limit);
    std::string err() const;
    std::string out() const;

private:
    pid_t pid_ = -1;
    int status_ = -2;
    std::string err_path_;
    std::string out_path_;
};

// The argv or envp of an exec call over the strings.
std::vector<char*> arg_pointers(std::vector<std::string>& strings);

// Ends a child process: asked to end first, then killed.
void end_child(pid_t pid);
