/*
 * Runs an X server of its own as a child process and drives it as a user would, through one Xlib
 * connection. The constructor starts Xvfb, learns the display number through a pipe and connects;
 * the destructor undoes this in reverse. wait_for_window turns a title into a window id, which the
 * calls for grabs, keys, pointer and closing then take. Grabs come out as 0xRRGGBB whatever the
 * display's depth, the form that save_picture writes as a PNG.
 */
#include "x_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/tempdir.h"

namespace {

using clock_type = std::chrono::steady_clock;

// A request on a window that has gone fails that call, not the test.
int x_error_seen = 0;
// Xlib's default handler would print the error and exit the whole test program. With this one the
// failing call returns its zero or null, which the methods below check.
int note_x_error(Display*, XErrorEvent* e)
{
    x_error_seen = e->error_code;
    return 0;
}

// A channel of a pixel, scaled to 0-255.
uint32_t channel(unsigned long pixel, unsigned long mask)
{
    // Without this the shift below would never end, as a zero mask has no set bit to reach.
    if (mask == 0)
        return 0;
    while ((mask & 1) == 0) {
        mask >>= 1;
        pixel >>= 1;
    }
    // Adding half the mask rounds to the nearest: 16 in a 5-bit channel gives (16 * 255 + 15) / 31
    // = 132.
    return static_cast<uint32_t>(((pixel & mask) * 255 + mask / 2) / mask);
}

}  // namespace

std::string find_xvfb()
{
    const char* path = std::getenv("PATH");
    std::string dirs = std::string(path != nullptr ? path : "") + ":/usr/bin:/usr/local/bin";
    std::size_t at = 0;
    while (at <= dirs.size()) {
        std::size_t end = dirs.find(':', at);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(at, end - at) + "/Xvfb";
        // Empty entries, as from "::" or an unset PATH, are passed over. The folders of PATH come
        // first, the two fixed ones last.
        if (end > at && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = end + 1;
    }
    return "";
}

x_display::x_display(const std::string& log_dir, int depth)
{
    std::string xvfb = find_xvfb();
    if (xvfb.empty())
        throw std::runtime_error("Xvfb is not installed");
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    // Room for the largest zoom; the server writes its display number to
    // the pipe once it takes connections.
    std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "2600x1000x" + std::to_string(depth),
                                  "-nolisten", "tcp", "-noreset"};
    // Made before the fork, so that the child has only system calls to do before it becomes the
    // server.
    std::vector<char*> argp = arg_pointers(args);
    std::string log = log_dir + "/xvfb.log";
    server_ = ::fork();
    if (server_ < 0)
        throw std::runtime_error("fork failed");
    // The pipe's write end stays open across execv under the same number, the one named after
    // -displayfd. _exit leaves without flushing copies of the parent's buffered output.
    if (server_ == 0) {
        int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int devnull = ::open("/dev/null", O_RDONLY);
        ::dup2(devnull, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::close(fds[0]);
        ::execv(xvfb.c_str(), argp.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = clock_type::now() + std::chrono::seconds(20);
    // The number may arrive in pieces, so the newline marks its end. The parent has closed its own
    // write end, so if the server dies early, read returns 0 and the wait stops before the 20
    // seconds are up.
    while (number.find('\n') == std::string::npos && clock_type::now() < deadline) {
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buf[32];
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        number.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        // A constructor that throws gets no destructor call, so the server has to be ended here.
        end_child(server_);
        throw std::runtime_error("Xvfb did not start: " + (file_exists(log) ? read_file(log) : ""));
    }
    name_ = ":" + number.substr(0, number.find('\n'));
    // The handler holds for the whole process, not just for this connection.
    XSetErrorHandler(note_x_error);
    dpy_ = XOpenDisplay(name_.c_str());
    if (dpy_ == nullptr) {
        end_child(server_);
        throw std::runtime_error("cannot connect to Xvfb at " + name_);
    }
}

x_display::~x_display()
{
    // The connection goes first: Xlib treats a server lost under an open connection as fatal and
    // exits the process.
    if (dpy_ != nullptr)
        XCloseDisplay(dpy_);
    end_child(server_);
}

std::string x_display::title(unsigned long window)
{
    char* name = nullptr;
    std::string t;
    // A window without a name, or one that has gone, gives an empty title. The name belongs to
    // Xlib's allocator and needs XFree.
    if (XFetchName(dpy_, window, &name) && name != nullptr) {
        t = name;
        XFree(name);
    }
    return t;
}

unsigned long x_display::wait_for_window(const std::string& title_prefix, std::chrono::milliseconds limit)
{
    const auto deadline = clock_type::now() + limit;
    // Looks at least once, so a limit of 0 ms means a single look. Only direct children of the
    // root are searched, where top-level windows stay as long as no window manager reparents them.
    do {
        Window root_ret = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree(dpy_, DefaultRootWindow(dpy_), &root_ret, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && found == 0; ++i) {
                XWindowAttributes a;
                // A window may vanish between the query and this call, which then returns 0 and
                // the window is skipped.
                if (XGetWindowAttributes(dpy_, children[i], &a) && a.map_state == IsViewable &&
                    title(children[i]).rfind(title_prefix, 0) == 0)
                    found = children[i];
            }
            if (children != nullptr)
                XFree(children);
        }
        if (found != 0)
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (clock_type::now() < deadline);
    return 0;
}

void x_display::size(unsigned long window, int* width, int* height)
{
    XWindowAttributes a;
    *width = *height = 0;
    if (XGetWindowAttributes(dpy_, window, &a)) {
        *width = a.width;
        *height = a.height;
    }
}

bool x_display::grab(unsigned long window, int x, int y, int width, int height, x_picture* out)
{
    // Null when the window is gone or not viewable, or when the area reaches outside it; *out is
    // then left as it was.
    XImage* img = XGetImage(dpy_, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
    if (img == nullptr)
        return false;
    out->width = width;
    out->height = height;
    out->pixels.assign(static_cast<std::size_t>(width) * height, 0);
    // The common 24-bit layout is already 0xRRGGBB and is copied straight from memory, which keeps
    // repeated grabs quick. Other layouts, such as 16 bits a pixel, go through XGetPixel and
    // channel.
    const bool plain32 = img->bits_per_pixel == 32 && img->red_mask == 0xFF0000 && img->green_mask == 0xFF00 &&
                         img->blue_mask == 0xFF && img->byte_order == LSBFirst;
    for (int py = 0; py < height; ++py) {
        // Rows are stepped by bytes_per_line, as they may be padded beyond the pixels.
        const auto* row = reinterpret_cast<const uint32_t*>(img->data + static_cast<std::ptrdiff_t>(py) * img->bytes_per_line);
        for (int px = 0; px < width; ++px) {
            uint32_t v;
            if (plain32) {
                v = row[px] & 0xFFFFFF;
            } else {
                unsigned long p = XGetPixel(img, px, py);
                v = channel(p, img->red_mask) << 16 | channel(p, img->green_mask) << 8 | channel(p, img->blue_mask);
            }
            out->pixels[static_cast<std::size_t>(py) * width + px] = v;
        }
    }
    XDestroyImage(img);
    return true;
}

void x_display::press_key(unsigned long window, const char* keysym_name)
{
    // XTest keys go to whichever window has the focus, and no window manager is started here to
    // give it.
    XSetInputFocus(dpy_, window, RevertToPointerRoot, CurrentTime);
    XSync(dpy_, False);
    KeyCode code = XKeysymToKeycode(dpy_, XStringToKeysym(keysym_name));
    XTestFakeKeyEvent(dpy_, code, True, 0);
    XTestFakeKeyEvent(dpy_, code, False, 0);
    XSync(dpy_, False);
}

void x_display::move_pointer(unsigned long window, int x, int y)
{
    XWarpPointer(dpy_, None, window, 0, 0, 0, 0, x, y);
    XSync(dpy_, False);
}

// Sends the message a window manager sends for its close button. The window is not destroyed by
// it; the program decides what to do.
void x_display::close_button(unsigned long window)
{
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With no event mask, the event goes to the client that created the window.
    XSendEvent(dpy_, window, False, NoEventMask, &ev);
    XSync(dpy_, False);
}

void save_picture(const x_picture& p, const std::string& path)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(p.width);
    image.height = static_cast<png_uint_32>(p.height);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb;
    for (uint32_t v : p.pixels) {
        rgb.push_back(static_cast<uint8_t>(v >> 16));
        rgb.push_back(static_cast<uint8_t>(v >> 8));
        rgb.push_back(static_cast<uint8_t>(v));
    }
    // The stride of 0 tells libpng that the rows are packed, three bytes a pixel with no padding.
    png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
}
