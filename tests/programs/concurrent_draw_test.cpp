// Drawing at the same time into one screen loses no pixel, also where
// pictures share screen bytes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "gr.h"
#include "support/random_bytes.h"
#include "support/run.h"
#include "support/tempdir.h"

namespace {

struct draw {
    std::string file;
    int x, y;
};

// 36 pictures of 32 x 32 at odd columns, side by side: each picture's edge
// columns share their screen bytes with its neighbours' edge columns.
std::vector<draw> layout(const temp_dir& dir)
{
    std::vector<draw> draws;
    for (int i = 0; i < 36; ++i) {
        std::string file = dir.file("img" + std::to_string(i) + ".vxa");
        write_file(file, random_bytes(256, 1000u + static_cast<unsigned>(i)));
        draws.push_back({file, 3 + 32 * (i % 18), 5 + 40 * (i / 18)});
    }
    return draws;
}

TEST(ConcurrentDraw, ManyVexashowRunsAtOnceEqualOneAfterTheOther)
{
    temp_dir dir;
    std::vector<draw> draws = layout(dir);
    std::string program = program_path("vexashow");

    std::string sequential_screen = dir.file("sequential");
    for (const draw& d : draws) {
        run_result r = run_program(program, {"vexashow", d.file, std::to_string(d.x), std::to_string(d.y)},
                                   {{"VEXA_SCREEN", sequential_screen}});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    std::string want = read_file(sequential_screen);

    for (int round = 0; round < 3; ++round) {
        std::string screen = dir.file("concurrent" + std::to_string(round));
        // The screen exists before the runs start, so they all draw into it.
        write_file(screen, std::string(65536, '\0'));
        std::vector<pid_t> pids;
        for (const draw& d : draws) {
            std::string x = std::to_string(d.x), y = std::to_string(d.y);
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                setenv("VEXA_SCREEN", screen.c_str(), 1);
                execl(program.c_str(), "vexashow", d.file.c_str(), x.c_str(), y.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            pids.push_back(pid);
        }
        for (pid_t pid : pids) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        EXPECT_EQ(read_file(screen), want) << "round " << round;
    }
}

// Threads setting neighbouring pixels of the same bytes over and over: with
// a plain read-modify-write some of them would overwrite the others.
TEST(ConcurrentDraw, PixelsOfOneByteSetAtOnceAreAllKept)
{
    std::vector<uint8_t> window(GR_WINDOW_BYTES, 0);
    gr_set_window(window.data());
    constexpr int ROUNDS = 2000;
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k) {
        threads.emplace_back([k, &ready] {
            ready.fetch_add(1);
            while (ready.load() < 4) {
            }
            for (int round = 0; round < ROUNDS; ++round) {
                auto level = static_cast<uint8_t>(1 + (round + k) % 3);
                for (int b = 0; b < 64; ++b)
                    gr_pset(static_cast<uint16_t>(4 * b + k), 0, level);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    gr_set_window(nullptr);
    // Each thread's last round left its pixel at a known level.
    for (int b = 0; b < 64; ++b) {
        for (int k = 0; k < 4; ++k) {
            int want = 1 + (ROUNDS - 1 + k) % 3;
            EXPECT_EQ((window[static_cast<std::size_t>(b)] >> (2 * k)) & 3, want) << "byte " << b << " pixel " << k;
        }
    }
}

}  // namespace
