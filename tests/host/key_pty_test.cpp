// Keys from a real terminal: a driver program runs with a pseudo-terminal as
// its controlling terminal, the test types on the other side and reads what
// gr_getkey returned.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

class key_terminal : public ::testing::Test {
protected:
    int master = -1;
    int slave = -1;          // the test's own view of the terminal's settings
    termios original{};
    pid_t pid = -1;
    int to_child = -1;
    int from_child = -1;
    int err_from_child = -1;
    std::string pending;     // output of the driver not yet taken as lines
    std::string errors;      // its standard error, once it has ended

    void SetUp() override { start(true); }

    void TearDown() override
    {
        stop();
        if (slave >= 0)
            close(slave);
        if (master >= 0)
            close(master);
    }

    void start(bool with_terminal)
    {
        std::string slave_name;
        if (with_terminal) {
            if (slave >= 0)
                close(slave);
            if (master >= 0)
                close(master);
            master = posix_openpt(O_RDWR | O_NOCTTY);
            ASSERT_GE(master, 0);
            ASSERT_EQ(grantpt(master), 0);
            ASSERT_EQ(unlockpt(master), 0);
            slave_name = ptsname(master);
            slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
            ASSERT_GE(slave, 0);
            ASSERT_EQ(tcgetattr(slave, &original), 0);
            ASSERT_TRUE(original.c_lflag & ECHO);
            ASSERT_TRUE(original.c_lflag & ICANON);
        }
        int in[2], out[2], err[2];
        ASSERT_EQ(pipe(in), 0);
        ASSERT_EQ(pipe(out), 0);
        ASSERT_EQ(pipe(err), 0);
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A new session; with a terminal, the slave becomes its
            // controlling terminal, without one it has none at all.
            setsid();
            if (with_terminal) {
                const int s = open(slave_name.c_str(), O_RDWR);
                if (s < 0 || ioctl(s, TIOCSCTTY, 0) != 0)
                    _exit(126);
                close(s);
            }
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            for (int fd = 3; fd < 256; ++fd)
                close(fd);
            execl(KEY_DRIVER, KEY_DRIVER, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        close(err[1]);
        to_child = in[1];
        from_child = out[0];
        err_from_child = err[0];
    }

    // Ends the driver by closing its input, or with a signal; the wait
    // status.  What it wrote on standard error lands in errors.
    int stop(int sig = 0)
    {
        if (pid < 0)
            return -1;
        if (sig != 0)
            kill(pid, sig);
        if (to_child >= 0)
            close(to_child);
        to_child = -1;
        int status = 0;
        for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        pid = -1;
        char buf[256];
        ssize_t n;
        while ((n = read(err_from_child, buf, sizeof buf)) > 0)
            errors.append(buf, static_cast<size_t>(n));
        close(from_child);
        close(err_from_child);
        pending.clear();
        return status;
    }

    void send(const std::string& command)
    {
        const std::string line = command + "\n";
        ASSERT_EQ(write(to_child, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }

    // The next line of the driver's answers, waiting 5 s at most.
    std::string answer()
    {
        const auto stop_at = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            const size_t nl = pending.find('\n');
            if (nl != std::string::npos) {
                std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                stop_at - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return "(no answer)";
            pollfd p = {from_child, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char buf[256];
            const ssize_t n = read(from_child, buf, sizeof buf);
            if (n <= 0)
                return "(driver ended)";
            pending.append(buf, static_cast<size_t>(n));
        }
    }

    std::string ask(const std::string& command)
    {
        send(command);
        return answer();
    }

    // The key that one command returned, as the 16-bit pattern (-1 for none).
    long key(const std::string& command)
    {
        const std::string line = ask(command);
        long value = 0;
        if (std::sscanf(line.c_str(), "R %ld", &value) != 1) {
            ADD_FAILURE() << command << ": " << line;
            return -2;
        }
        return value == -1 ? -1 : (value & 0xFFFF);
    }

    void type(const std::string& bytes)
    {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    termios now()
    {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }

    void expect_restored()
    {
        const termios t = now();
        EXPECT_EQ(t.c_lflag, original.c_lflag);
        EXPECT_EQ(t.c_iflag, original.c_iflag);
        EXPECT_EQ(t.c_oflag, original.c_oflag);
        EXPECT_EQ(t.c_cc[VMIN], original.c_cc[VMIN]);
    }
};

// A poll that waited for a key would give no answer (answer() gives up after
// 5 s).  How soon it returns is printed for bench/compare.py, which holds it
// to its bound: a time is no test on a machine of any load.
TEST_F(key_terminal, a_poll_with_no_key_waiting_returns_minus_1_at_once)
{
    std::string times;
    for (const char* command : {"once 1", "once 11", "once 1"}) {
        SCOPED_TRACE(command);
        const std::string line = ask(command);
        long value = 0;
        long long us = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "R %ld %lld", &value, &us), 2) << line;
        EXPECT_EQ(value, -1);
        times += std::to_string(us) + " ";
    }
    std::cout << "a poll with no key waiting returned after (us): " << times << "\n";
    // Meanwhile the terminal is in raw mode: no echo, no line editing.
    const termios t = now();
    EXPECT_FALSE(t.c_lflag & ECHO);
    EXPECT_FALSE(t.c_lflag & ICANON);
    EXPECT_FALSE(t.c_lflag & ISIG);
}

TEST_F(key_terminal, a_letter_gives_its_character_and_is_gone_after_it)
{
    ASSERT_EQ(key("once 1"), -1);   // the terminal is raw from here on
    type("a");
    EXPECT_EQ(key("until 1"), 'a');
    EXPECT_EQ(key("once 1"), -1);
    type("Q");
    EXPECT_EQ(key("once 0"), 'Q');
    type("\r");
    EXPECT_EQ(key("until 11"), 0x0D);
    EXPECT_EQ(key("once 11"), -1);
}

TEST_F(key_terminal, function_keys_give_their_scan_code_with_character_0)
{
    ASSERT_EQ(key("once 1"), -1);
    type("\x1bOP");   // F1
    EXPECT_EQ(key("until 1"), 0x3B00);
    EXPECT_EQ(key("once 1"), -1);
    type("\x1b[15~");   // F5
    EXPECT_EQ(key("once 10"), 0x3F00);
    type("\x1b[24~");   // F12
    EXPECT_EQ(key("until 11"), 0x8600);
    EXPECT_EQ(key("once 11"), -1);
}

TEST_F(key_terminal, cursor_keys_give_e0_under_the_extended_functions_and_0_under_the_others)
{
    ASSERT_EQ(key("once 1"), -1);
    type("\x1b[A");   // Up
    EXPECT_EQ(key("until 11"), 0x48E0);
    EXPECT_EQ(key("once 11"), -1);
    type("\x1b[A");
    EXPECT_EQ(key("until 1"), 0x4800);
    EXPECT_EQ(key("once 1"), -1);
    type("\x1b[3~");   // Delete
    EXPECT_EQ(key("once 10"), 0x53E0);
    type("\x1b[D");    // Left
    EXPECT_EQ(key("once 0"), 0x4B00);
    // Keys typed together come out one at a time, in order.
    type("x\x1b[Cy");
    EXPECT_EQ(key("until 11"), 'x');
    EXPECT_EQ(key("until 11"), 0x4DE0);
    EXPECT_EQ(key("until 11"), 'y');
    EXPECT_EQ(key("once 11"), -1);
}

TEST_F(key_terminal, a_lone_escape_is_the_esc_key)
{
    ASSERT_EQ(key("once 1"), -1);
    type("\x1b");
    EXPECT_EQ(key("until 1"), 0x1B);
    EXPECT_EQ(key("once 1"), -1);
}

TEST_F(key_terminal, utf8_text_arrives_as_shift_jis_bytes)
{
    ASSERT_EQ(key("once 1"), -1);
    type("\xe3\x81\x82");   // U+3042, 82h A0h
    EXPECT_EQ(key("until 1"), 0x82);
    EXPECT_EQ(key("until 1"), 0xA0);
    EXPECT_EQ(key("once 1"), -1);
}

TEST_F(key_terminal, the_terminal_is_put_back_on_close_and_on_exit)
{
    ASSERT_EQ(key("once 1"), -1);
    EXPECT_FALSE(now().c_lflag & ECHO);
    EXPECT_EQ(ask("close"), "closed");
    expect_restored();
    ASSERT_EQ(key("once 1"), -1);   // raw again
    EXPECT_FALSE(now().c_lflag & ECHO);
    const int status = stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    expect_restored();
}

TEST_F(key_terminal, the_terminal_is_put_back_when_a_signal_ends_the_program)
{
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        if (pid < 0)
            start(true);
        ASSERT_EQ(key("once 1"), -1);
        send("once 0");   // waits for a key that never comes
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(now().c_lflag & ECHO);
        const int status = stop(sig);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
        expect_restored();
    }
}

class no_terminal : public key_terminal {
protected:
    void SetUp() override { start(false); }
};

TEST_F(no_terminal, every_function_reports_no_key_at_once_with_one_message)
{
    EXPECT_EQ(key("once 1"), -1);
    EXPECT_EQ(key("once 0"), -1);
    EXPECT_EQ(key("once 10"), -1);
    EXPECT_EQ(key("once 11"), -1);
    const int status = stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(errors.find("no terminal for key input"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

}  // namespace
