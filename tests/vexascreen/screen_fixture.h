// What the display tests share: a screen file of their own in a temporary
// folder, mapped so that the test draws into it with the gr_ primitives as
// any other program would, and the levels read back from its bytes.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "support/run.h"
#include "support/tempdir.h"

// The grey of each level in every picture that vexascreen makes.
constexpr uint8_t LEVEL_GREY[4] = {255, 170, 85, 0};

// The shade characters of levels 0 to 3 in the terminal preview (UTF-8).
extern const char* const LEVEL_SHADE[4];

class test_screen {
public:
    // A screen file of 65,536 zero bytes, mapped and set as the gr_ window.
    test_screen();
    ~test_screen();
    test_screen(const test_screen&) = delete;
    test_screen& operator=(const test_screen&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return dir_.file(name); }
    const temp_dir& dir() const { return dir_; }
    uint8_t* mem() { return mem_; }

    // The environment that points vexascreen at this screen.
    std::map<std::string, std::string> env() const { return {{"VEXA_SCREEN", path_}}; }

    // Level of visible pixel (x, y), read straight from the bytes.
    int level(int x, int y) const;

    // Runs vexascreen with these arguments (the program name is added).
    run_result run(std::initializer_list<std::string> args) const;

private:
    temp_dir dir_;
    std::string path_;
    uint8_t* mem_ = nullptr;
};

// The path of the built program.
std::string vexascreen_path();

// The environment for a vexascreen that opens a window, added to env: under
// the leak checker, the one block that the system's D-Bus library keeps for
// the life of the process is not counted as vexascreen's leak (nor listed on
// its standard error).
std::map<std::string, std::string> window_env(std::map<std::string, std::string> env);

// A picture that uses all four levels, with edges at every position within a
// byte, the screen's last column and row, and bytes outside the visible area
// set (which no picture may show).
void draw_sample();

// A change to the sample, different in each round (0 to 4), all of it
// inside change_box(round).
void draw_change(int round);
struct box { int x, y, w, h; };
box change_box(int round);
