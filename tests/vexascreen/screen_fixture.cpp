#include "screen_fixture.h"

#include <fcntl.h>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "gr.h"

const char* const LEVEL_SHADE[4] = {" ", "\u2591", "\u2593", "\u2588"};

test_screen::test_screen() : path_(dir_.file("screen"))
{
    write_file(path_, std::string(65536, '\0'));
    int fd = ::open(path_.c_str(), O_RDWR);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path_);
    void* m = ::mmap(nullptr, 65536, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (m == MAP_FAILED)
        throw std::runtime_error("cannot map " + path_);
    mem_ = static_cast<uint8_t*>(m);
    gr_set_window(mem_);
}

test_screen::~test_screen()
{
    gr_set_window(nullptr);
    ::munmap(mem_, 65536);
}

int test_screen::level(int x, int y) const
{
    return (mem_[y * 256 + x / 4] >> (2 * (x % 4))) & 3;
}

run_result test_screen::run(std::initializer_list<std::string> args) const
{
    std::vector<std::string> argv{"vexascreen"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(vexascreen_path(), argv, env());
}

std::string vexascreen_path() { return program_path("vexascreen"); }

std::map<std::string, std::string> window_env(std::map<std::string, std::string> env)
{
    // Quietly: standard error is the program's own.
    env["LSAN_OPTIONS"] = "suppressions=" VEXA_DISPLAY_TEST_DIR "/lsan.supp:print_suppressions=0";
    return env;
}

void draw_sample()
{
    // Bands of every level, one pixel row each, starting at each of the four
    // positions of a byte.
    for (int16_t y = 0; y < 8; ++y)
        gr_box(static_cast<int16_t>(1 + y % 4), y, static_cast<int16_t>(630 + y % 4), y, static_cast<uint8_t>(y % 4));
    gr_box(3, 11, 61, 47, 3);
    gr_box(5, 13, 58, 44, 0);
    gr_box(17, 21, 130, 99, 1);
    gr_box(101, 51, 333, 150, 2);
    gr_box(333, 77, 334, 200, 3);
    for (int16_t i = 0; i < 200; ++i)
        gr_pset(static_cast<uint16_t>(400 + i), static_cast<int16_t>(20 + i), static_cast<uint8_t>(i % 4));
    gr_pset(0, 239, 3);
    gr_pset(639, 0, 2);
    gr_pset(639, 239, 1);
    gr_box(636, 236, 638, 238, 3);
    // Outside the visible area: byte 160 of a row and up, and rows 240 on.
    uint8_t* w = gr_window();
    for (int y = 0; y < 256; ++y) {
        for (int b = y < 240 ? 160 : 0; b < 256; ++b)
            w[y * 256 + b] = 0xFF;
    }
}

box change_box(int round) { return {21 + 57 * round, 161 + 7 * round, 46, 30}; }

void draw_change(int round)
{
    // Into the blank part of the sample, each round beside the last: a box
    // and, apart from it, one pixel at the box's right edge.
    const box b = change_box(round);
    const auto x = static_cast<int16_t>(b.x);
    const auto y = static_cast<int16_t>(b.y);
    gr_box(x, y, static_cast<int16_t>(x + 42), static_cast<int16_t>(y + b.h - 1), static_cast<uint8_t>(1 + round % 3));
    gr_pset(static_cast<uint16_t>(x + b.w - 1), y, 3);
}
