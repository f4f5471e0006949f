// Put into every test source of the Windows build (the compiler's -include):
// the few POSIX calls that the tests make for their own set-up, over the C
// runtime's own.  Tests that need more of POSIX (pipes through /bin/sh,
// /dev/full, FIFOs, fork, file modes) are left out of the Windows build
// (tests/CMakeLists.txt, WIN32_EXCLUDE).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <direct.h>
#include <mutex>
#include <thread>
#include <sys/stat.h>
#include <sys/types.h>

inline int setenv(const char* name, const char* value, int overwrite)
{
    if (!overwrite && std::getenv(name) != nullptr)
        return 0;
    return _putenv_s(name, value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }

// On Windows the mode bits never stop a read (only access lists do), so as
// far as the tests can tell every user reads every file, as root does.
inline unsigned geteuid() { return 0; }

inline int mkdir(const char* path, unsigned) { return _mkdir(path); }

// A watchdog in place of SIGALRM: a test that is still running seconds after
// alarm(seconds) ends the process, as the signal would.
inline unsigned alarm(unsigned seconds)
{
    using clock = std::chrono::steady_clock;
    static std::atomic<long long> deadline_ms{0};
    static std::once_flag started;
    const auto now_ms = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock::now().time_since_epoch()).count();
    };
    std::call_once(started, [now_ms] {
        std::thread([now_ms] {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                const long long d = deadline_ms.load();
                if (d != 0 && now_ms() > d) {
                    std::fputs("Alarm clock\n", stderr);
                    std::_Exit(142);
                }
            }
        }).detach();
    });
    deadline_ms = seconds == 0 ? 0 : now_ms() + 1000LL * seconds;
    return 0;
}
