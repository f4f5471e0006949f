// show [-zoom:N] [-tall]: a live window of the visible area.  The screen is
// mapped read-only and compared with what the window shows every 10 ms; once
// neither it nor the window has changed for two seconds, every 40 ms, with
// the window's events taken every 80 ms.  A change is drawn at once.  (Writes
// through a mapping raise no file events, so the mapping itself is watched.)
// -tall draws every row twice, the 4:3 view.  The title shows the pixel under
// the mouse; s saves a PNG snapshot in the current folder.  The window closes
// on Escape, q or its close button.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <SDL.h>

#include "dos_out.h"
#include "tool_report.h"
#include "host_file.h"
#include "screen_file.h"
#include "screen_text.h"
#include "tool_main.h"
#include "tool_options.h"
#include "vexascreen.h"

namespace {

constexpr int DEFAULT_ZOOM = 2;
constexpr int MAX_ZOOM = 4;
constexpr Uint32 POLL_MS = 10;      // how often the screen is compared
constexpr Uint32 IDLE_POLL_MS = 40;     // the same once nothing has changed
constexpr Uint32 IDLE_AFTER_MS = 2000;  // for this long: an idle window costs little
constexpr int IDLE_EVENTS_EVERY = 2;    // and takes its events every second look

// The window, each screen pixel a zoom x zoom square of its level's grey.
class screen_window {
public:
    screen_window() = default;
    screen_window(const screen_window&) = delete;
    screen_window& operator=(const screen_window&) = delete;
    ~screen_window()
    {
        if (window_ != nullptr)
            SDL_DestroyWindow(window_);
    }

    // rows: 1, or 2 when every row is drawn twice.
    bool create(int zoom, int rows, const char* path)
    {
        zoom_ = zoom;
        rows_ = rows;
        path_ = path != nullptr ? path : "";
        title_ = "vexa screen - " + path_;
        window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   GR_WIDTH * zoom, GR_HEIGHT * zoom * rows, SDL_WINDOW_SHOWN);
        return window_ != nullptr;
    }

    // The screen pixel under window pixel (wx, wy); false outside the picture.
    bool pixel_at(int wx, int wy, int* x, int* y) const
    {
        *x = wx / zoom_;
        *y = wy / (zoom_ * rows_);
        return wx >= 0 && wy >= 0 && *x < GR_WIDTH && *y < GR_HEIGHT;
    }

    // The title: the pixel under the mouse (when it is over the picture) and
    // the screen's path.
    void set_title(const vs_visible& v, bool pointed, int x, int y)
    {
        std::string title = "vexa screen - ";
        if (pointed)
            title += "x " + std::to_string(x) + " y " + std::to_string(y) + " level " +
                     std::to_string(vs_level(v, x, y)) + " - ";
        title += path_;
        if (title != title_) {
            title_ = title;
            SDL_SetWindowTitle(window_, title_.c_str());
        }
    }

    bool draw(const vs_visible& v)
    {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr || (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0))
            return false;
        Uint32 colour[4];
        for (int l = 0; l < 4; ++l)
            colour[l] = SDL_MapRGB(surface->format, VS_GREY[l], VS_GREY[l], VS_GREY[l]);
        const int pixel_height = zoom_ * rows_;
        const int width = GR_WIDTH * zoom_ < surface->w ? GR_WIDTH * zoom_ : surface->w;
        const int height = GR_HEIGHT * pixel_height < surface->h ? GR_HEIGHT * pixel_height : surface->h;
        if (surface->format->BytesPerPixel == 4) {
            for (int py = 0; py < height; ++py) {
                auto* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + py * surface->pitch);
                for (int px = 0; px < width; ++px)
                    out[px] = colour[vs_level(v, px / zoom_, py / pixel_height)];
            }
        }
        if (SDL_MUSTLOCK(surface))
            SDL_UnlockSurface(surface);
        if (surface->format->BytesPerPixel != 4) {
            // Any other pixel size: a square at a time.
            for (int y = 0; y < GR_HEIGHT; ++y) {
                for (int x = 0; x < GR_WIDTH; ++x) {
                    SDL_Rect r{x * zoom_, y * pixel_height, zoom_, pixel_height};
                    SDL_FillRect(surface, &r, colour[vs_level(v, x, y)]);
                }
            }
        }
        return SDL_UpdateWindowSurface(window_) == 0;
    }

private:
    SDL_Window* window_ = nullptr;
    int zoom_ = 1;
    int rows_ = 1;
    std::string path_;
    std::string title_;
};

bool closes(const SDL_Event& ev)
{
    if (ev.type == SDL_QUIT)
        return true;
    if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_CLOSE)
        return true;
    return ev.type == SDL_KEYDOWN && (ev.key.keysym.sym == SDLK_ESCAPE || ev.key.keysym.sym == SDLK_q);
}

bool needs_redraw(const SDL_Event& ev)
{
    return ev.type == SDL_WINDOWEVENT &&
           (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED);
}

// What the window shows while there is no screen: level 0, with a line that
// says so (when the font has the glyphs for it).
void no_screen_picture(const char* path, vs_visible* out)
{
    static uint8_t window[GR_WINDOW_BYTES];
    std::memset(window, 0, sizeof window);
    const std::string line = std::string("screen ") + (path != nullptr ? path : "") + " does not exist yet";
    screen_text(window, 8, 8, line.c_str(), SCREEN_TEXT_UTF8);
    vs_copy_visible(window, out);
}

// The snapshot's name: vexa-YYYYMMDD-HHMMSS.png from the local time, with
// -2, -3 ... added when a file of that name is already there.
std::string snapshot_name()
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    if (local == nullptr || std::strftime(stamp, sizeof stamp, "vexa-%Y%m%d-%H%M%S", local) == 0)
        std::snprintf(stamp, sizeof stamp, "vexa-%ld", static_cast<long>(now));
    std::string name = std::string(stamp) + ".png";
    host_file_id id;
    for (int n = 2; host_path_id(name.c_str(), &id); ++n)
        name = std::string(stamp) + "-" + std::to_string(n) + ".png";
    return name;
}

void save_snapshot(const vs_visible& v, bool tall)
{
    const std::string name = snapshot_name();
    if (vs_save_png(name.c_str(), v, 1, tall)) {
        plat_printf(PLAT_STDOUT, "%s\n", name.c_str());
        plat_flush(PLAT_STDOUT);
    }
}

// SDL's stand-ins for a display draw where nobody sees it: a window there
// would run on for ever unseen, so they count as no display at all.
bool off_screen(const char* driver)
{
    return driver != nullptr && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0 ||
                                 SDL_strcasecmp(driver, "evdev") == 0);
}

// Whether the Wayland client library can only fail here: no display named
// and no folder to find its default one in.  Tried, it would say so on
// standard error in a line of its own before failing.
bool wayland_unreachable()
{
    const char* display = SDL_getenv("WAYLAND_DISPLAY");
    const char* socket = SDL_getenv("WAYLAND_SOCKET");
    const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
    const bool named = (display != nullptr && *display != '\0') || (socket != nullptr && *socket != '\0');
    return !named && (runtime == nullptr || runtime[0] != '/');
}

// The video drivers to try when the user has named none: SDL's own list in
// its order, less the stand-ins (which count as no display) and less
// Wayland where it can only fail; X11 first where DISPLAY names a display
// and WAYLAND_DISPLAY none.
std::vector<std::string> drivers_to_try()
{
    std::vector<std::string> drivers;
    const char* x_display = SDL_getenv("DISPLAY");
    const char* wayland_display = SDL_getenv("WAYLAND_DISPLAY");
    const bool x_first = x_display != nullptr && *x_display != '\0' &&
                         (wayland_display == nullptr || *wayland_display == '\0');
    const bool skip_wayland = wayland_unreachable();
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (name == nullptr || off_screen(name) || (skip_wayland && SDL_strcasecmp(name, "wayland") == 0))
            continue;
        if (x_first && SDL_strcasecmp(name, "x11") == 0)
            drivers.insert(drivers.begin(), name);
        else
            drivers.emplace_back(name);
    }
    return drivers;
}

// Starts SDL's video on a display that shows the window; on failure the
// reason is on standard error.
bool start_video()
{
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && *asked != '\0') {
        if (off_screen(asked)) {
            tool_report(TOOL_CANNOT_OPEN, "a window", (std::string("SDL_VIDEODRIVER=") + asked + " shows nothing").c_str());
            return false;
        }
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            tool_report(TOOL_CANNOT_OPEN, "a window", SDL_GetError());
            return false;
        }
        return true;
    }
    for (const std::string& driver : drivers_to_try()) {
        // Above an empty SDL_VIDEODRIVER, which SDL would take over a hint.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
        if (SDL_Init(SDL_INIT_VIDEO) == 0)
            return true;
    }
    tool_report(TOOL_CANNOT_OPEN, "a window", "no display");
    return false;
}

int run_window(vs_watched_screen& screen, int zoom, bool tall, bool missing)
{
    screen_window window;
    if (!window.create(zoom, tall ? 2 : 1, plat_screen_path())) {
        tool_report(TOOL_CANNOT_OPEN, "a window", SDL_GetError());
        return TOOL_FAILED;
    }
    vs_visible shown;
    std::memset(&shown, 0, sizeof shown);
    if (missing)
        no_screen_picture(plat_screen_path(), &shown);
    bool redraw = true;
    bool pointed = false;  // the mouse is over the picture, at (mouse_x, mouse_y)
    int mouse_x = 0;
    int mouse_y = 0;
    Uint32 next_recheck = SDL_GetTicks() + VS_RECHECK_MS;
    Uint32 last_change = SDL_GetTicks();  // of the screen, or an event
    int idle_looks = 0;
    for (;;) {
        // Taking the window system's events costs more than looking at the
        // screen; while nothing happens it is done at half the rate.
        const bool idle = SDL_TICKS_PASSED(SDL_GetTicks(), last_change + IDLE_AFTER_MS);
        const bool take_events = !idle || ++idle_looks % IDLE_EVENTS_EVERY == 0;
        SDL_Event ev;
        bool retitle = false;
        while (take_events && SDL_PollEvent(&ev)) {
            last_change = SDL_GetTicks();
            if (closes(ev))
                return TOOL_DONE;
            redraw = redraw || needs_redraw(ev);
            if (ev.type == SDL_MOUSEMOTION) {
                pointed = window.pixel_at(ev.motion.x, ev.motion.y, &mouse_x, &mouse_y);
                retitle = true;
            } else if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_LEAVE) {
                pointed = false;
                retitle = true;
            } else if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_s && ev.key.repeat == 0) {
                save_snapshot(shown, tall);
            }
        }
        if (SDL_TICKS_PASSED(SDL_GetTicks(), next_recheck)) {
            redraw = screen.recheck() || redraw;
            next_recheck = SDL_GetTicks() + VS_RECHECK_MS;
        }
        // A screen cut short keeps its last picture until it is whole again.
        if (screen.follow(&shown) || redraw) {
            if (!window.draw(shown)) {
                tool_report(TOOL_CANNOT_DRAW, "the window", SDL_GetError());
                return TOOL_FAILED;
            }
            redraw = false;
            retitle = true;
            last_change = SDL_GetTicks();
        }
        if (retitle)
            window.set_title(shown, pointed, mouse_x, mouse_y);
        SDL_Delay(SDL_TICKS_PASSED(SDL_GetTicks(), last_change + IDLE_AFTER_MS) ? IDLE_POLL_MS : POLL_MS);
    }
}

}  // namespace

int vs_show(arg_set* args)
{
    int zoom = DEFAULT_ZOOM;
    bool tall = false;
    const tool_option options[] = {tool_number("zoom", 1, MAX_ZOOM, &zoom), tool_flag("tall", &tall)};
    if (!tool_read_options(args, options, "show"))
        return TOOL_USAGE;
    if (args_count(args) != 1) {
        plat_puts(PLAT_STDERR, "show: takes no file name\n");
        return TOOL_USAGE;
    }

    vs_watched_screen screen;
    bool missing = false;
    if (!screen.open(&missing))
        return TOOL_FAILED;
    // A window that watches the screen for hours should not keep the
    // screensaver away.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The picture is drawn pixel by pixel into the window's own memory and
    // only when it changes: no graphics driver is needed for that.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!start_video())
        return TOOL_FAILED;
    if (off_screen(SDL_GetCurrentVideoDriver())) {
        tool_report(TOOL_CANNOT_OPEN, "a window", "no display");
        SDL_Quit();
        return TOOL_FAILED;
    }
    int status = run_window(screen, zoom, tall, missing);
    SDL_Quit();
    return status;
}
