// Runs gr_getkey on command, for the pseudo-terminal tests: reads lines from
// standard input and answers each on standard output.
//   once M    one gr_getkey(M), M in hex: "R value microseconds"
//   until M   gr_getkey(M) until it gives a key (3 s at most): "R value"
//   close     puts the terminal back: "closed"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "keyboard.h"
#include "gr.h"

int main()
{
    char line[128];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        char cmd[16] = {};
        unsigned mode = 0;
        const int fields = std::sscanf(line, "%15s %x", cmd, &mode);
        if (fields == 2 && std::strcmp(cmd, "once") == 0) {
            const auto t0 = std::chrono::steady_clock::now();
            const int16_t key = gr_getkey(static_cast<uint16_t>(mode));
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - t0);
            std::printf("R %d %lld\n", key, static_cast<long long>(us.count()));
        } else if (fields == 2 && std::strcmp(cmd, "until") == 0) {
            int16_t key = -1;
            const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while ((key = gr_getkey(static_cast<uint16_t>(mode))) == -1 && std::chrono::steady_clock::now() < stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::printf("R %d\n", key);
        } else if (fields == 1 && std::strcmp(cmd, "close") == 0) {
            plat_keyboard_close();
            std::printf("closed\n");
        } else {
            std::printf("? %s", line);
        }
        std::fflush(stdout);
    }
    return 0;
}
