// An X server of the test's own (Xvfb), the program under test started in
// the background, and what a person at that display would do: look at a
// window, press a key, press the window's close button.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "background.h"

// Where Xvfb is installed, or "" when it is not.
std::string find_xvfb();

// A grab of a window's pixels, each as 0xRRGGBB (channels of fewer bits
// scaled to 0-255).
struct x_picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

class x_display {
public:
    // Starts Xvfb on a free display number, with a screen of depth bits a
    // pixel; throws when it cannot.
    explicit x_display(const std::string& log_dir, int depth = 24);
    ~x_display();
    x_display(const x_display&) = delete;
    x_display& operator=(const x_display&) = delete;

    // ":N", for DISPLAY.
    const std::string& name() const { return name_; }

    // The shown top-level window whose title begins with the prefix, or 0
    // when there is none within the time.
    unsigned long wait_for_window(const std::string& title_prefix, std::chrono::milliseconds limit);
    std::string title(unsigned long window);
    // The window's size (0 x 0 when it has gone).
    void size(unsigned long window, int* width, int* height);
    // Its pixels in the rectangle; false when it cannot be read.
    bool grab(unsigned long window, int x, int y, int width, int height, x_picture* out);

    // A key pressed and let go on the keyboard, with the window focused.
    void press_key(unsigned long window, const char* keysym_name);
    // The pointer moved to (x, y) of the window.
    void move_pointer(unsigned long window, int x, int y);
    // What a window manager sends when the window's close button is pressed.
    void close_button(unsigned long window);

private:
    pid_t server_ = -1;
    std::string name_;
    struct _XDisplay* dpy_ = nullptr;
};

// A PNG of a grab, for a look at what went wrong.
void save_picture(const x_picture& p, const std::string& path);
