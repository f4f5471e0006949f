// A program run in a session of its own whose controlling terminal (and
// standard input) is a pseudo-terminal of the test's: the test sets the
// terminal's size, types on the other side, reads what reaches the terminal
// and looks at the terminal's settings after the program has gone.  The
// terminal passes output on as it is written (no output processing).  Standard
// output goes to the terminal or to a pipe the test reads (and may close);
// standard error always goes to a pipe of its own.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <sys/types.h>
#include <termios.h>
#include <vector>

class pty_program {
public:
    struct setup {
        int columns = 80;
        int rows = 24;
        bool out_to_pipe = false;  // else standard output is the terminal
    };

    pty_program(const std::string& path, const std::vector<std::string>& argv,
                const std::map<std::string, std::string>& env, const setup& how);
    ~pty_program();
    pty_program(const pty_program&) = delete;
    pty_program& operator=(const pty_program&) = delete;

    // The terminal's settings as they were before the program started, and
    // as they are now.
    const termios& before() const { return before_; }
    termios now() const;

    // Bytes typed at the terminal.
    void type(const std::string& bytes) const;

    // What has reached the terminal so far, reading on until it holds want
    // or the time is up.
    const std::string& terminal_until(const std::string& want, std::chrono::milliseconds limit);
    // All that reaches the terminal until the program ends (within the time).
    const std::string& terminal_to_end(std::chrono::milliseconds limit);
    // What has come down the standard output pipe, reading on until it holds
    // want or the time is up.
    const std::string& out_until(const std::string& want, std::chrono::milliseconds limit);
    // Closes the test's end of the standard output pipe: the program's
    // next write there finds nobody reading.
    void close_out();

    // The exit status once the program has ended within the time, 128 + N
    // after signal N, -2 while it still runs.
    int wait(std::chrono::milliseconds limit);
    // Standard error, complete once the program has ended.
    std::string err();

private:
    int master_ = -1;
    int slave_ = -1;  // the test's own hold on the terminal
    int out_ = -1;
    int err_ = -1;
    pid_t pid_ = -1;
    int status_ = -2;
    termios before_{};
    std::string terminal_;
    std::string out_text_;
    std::string err_text_;
};
