// show [-zoom:N]: a live window of the visible area.  The screen is mapped
// read-only and compared with what the window shows every 10 ms (every 40 ms
// once it has been still for two seconds); a change is drawn at once.
// (Writes through a mapping raise no file events, so the mapping itself is
// watched.)  The window closes on Escape, q or its close
// button.
#include <cerrno>
#include <cstring>
#include <string>

#include <SDL.h>

#include "dos_out.h"
#include "screen_file.h"
#include "tool_main.h"
#include "vexascreen.h"

namespace {

constexpr int DEFAULT_ZOOM = 2;
constexpr int MAX_ZOOM = 4;
constexpr Uint32 POLL_MS = 10;      // how often the screen is compared
constexpr Uint32 IDLE_POLL_MS = 40;     // the same once it has not changed
constexpr Uint32 IDLE_AFTER_MS = 2000;  // for this long: an idle window costs little
constexpr Uint32 RECHECK_MS = 500;  // how often the screen's name is looked up again

// The screen on show: the mapping of the file that the screen's name leads to.
// When the name comes to lead to another file (a screen made after the window
// opened, or made anew), the window follows it.
class watched_screen {
public:
    watched_screen() = default;
    watched_screen(const watched_screen&) = delete;
    watched_screen& operator=(const watched_screen&) = delete;
    ~watched_screen() { plat_screen_close(&s_); }

    // At start: a missing screen is shown blank until it is made; any other
    // failure is reported (false).
    bool open()
    {
        const char* path = plat_screen_path();
        host_file_id id;
        if (path != nullptr && !host_path_id(path, &id) && errno == ENOENT) {
            plat_printf(PLAT_STDERR, "screen %s does not exist yet: shown blank until it does\n", path);
            return true;
        }
        if (!plat_screen_open(&s_, 0))
            return false;
        if (path != nullptr && host_path_id(path, &id))
            remember(id);
        return true;
    }

    // Looks the name up again; true when the screen is now another file.
    bool recheck()
    {
        const char* path = plat_screen_path();
        host_file_id id;
        if (path == nullptr || !host_path_id(path, &id) || same(id))
            return false;
        // Remembered even when refused, so that a bad file is reported once.
        remember(id);
        plat_screen next;
        if (!plat_screen_open(&next, 0))
            return false;
        plat_screen_close(&s_);
        s_ = next;
        return true;
    }

    // Copies the visible area; false while there is no screen, or while it
    // is cut short.
    bool copy(vs_visible* out) const { return s_.mem != nullptr && vs_copy_screen(s_, out); }

private:
    void remember(const host_file_id& id)
    {
        id_ = id;
        known_ = true;
    }
    bool same(const host_file_id& id) const
    {
        return known_ && id.device == id_.device && id.file == id_.file && id.size == id_.size;
    }

    plat_screen s_{nullptr, -1, 0};
    bool known_ = false;
    host_file_id id_{};
};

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

    bool create(int zoom, const char* path)
    {
        zoom_ = zoom;
        std::string title = std::string("vexa screen - ") + (path != nullptr ? path : "");
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   GR_WIDTH * zoom, GR_HEIGHT * zoom, SDL_WINDOW_SHOWN);
        return window_ != nullptr;
    }

    bool draw(const vs_visible& v)
    {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr || (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0))
            return false;
        Uint32 colour[4];
        for (int l = 0; l < 4; ++l)
            colour[l] = SDL_MapRGB(surface->format, VS_GREY[l], VS_GREY[l], VS_GREY[l]);
        const int width = GR_WIDTH * zoom_ < surface->w ? GR_WIDTH * zoom_ : surface->w;
        const int height = GR_HEIGHT * zoom_ < surface->h ? GR_HEIGHT * zoom_ : surface->h;
        if (surface->format->BytesPerPixel == 4) {
            for (int py = 0; py < height; ++py) {
                auto* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + py * surface->pitch);
                for (int px = 0; px < width; ++px)
                    out[px] = colour[vs_level(v, px / zoom_, py / zoom_)];
            }
        }
        if (SDL_MUSTLOCK(surface))
            SDL_UnlockSurface(surface);
        if (surface->format->BytesPerPixel != 4) {
            // Any other pixel size: a square at a time.
            for (int y = 0; y < GR_HEIGHT; ++y) {
                for (int x = 0; x < GR_WIDTH; ++x) {
                    SDL_Rect r{x * zoom_, y * zoom_, zoom_, zoom_};
                    SDL_FillRect(surface, &r, colour[vs_level(v, x, y)]);
                }
            }
        }
        return SDL_UpdateWindowSurface(window_) == 0;
    }

private:
    SDL_Window* window_ = nullptr;
    int zoom_ = 1;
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

int run_window(watched_screen& screen, int zoom)
{
    screen_window window;
    if (!window.create(zoom, plat_screen_path())) {
        plat_printf(PLAT_STDERR, "cannot open a window: %s\n", SDL_GetError());
        return TOOL_FAILED;
    }
    vs_visible shown;
    vs_visible now;
    std::memset(&shown, 0, sizeof shown);
    std::memset(&now, 0, sizeof now);  // level 0 while there is no screen
    bool redraw = true;
    Uint32 next_recheck = SDL_GetTicks() + RECHECK_MS;
    Uint32 last_change = SDL_GetTicks();
    for (;;) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            if (closes(ev))
                return TOOL_DONE;
            redraw = redraw || needs_redraw(ev);
        }
        if (SDL_TICKS_PASSED(SDL_GetTicks(), next_recheck)) {
            redraw = screen.recheck() || redraw;
            next_recheck = SDL_GetTicks() + RECHECK_MS;
        }
        // A screen cut short keeps its last picture until it is whole again.
        screen.copy(&now);
        if (redraw || std::memcmp(&now, &shown, sizeof now) != 0) {
            shown = now;
            if (!window.draw(shown)) {
                plat_printf(PLAT_STDERR, "cannot draw the window: %s\n", SDL_GetError());
                return TOOL_FAILED;
            }
            redraw = false;
            last_change = SDL_GetTicks();
        }
        SDL_Delay(SDL_TICKS_PASSED(SDL_GetTicks(), last_change + IDLE_AFTER_MS) ? IDLE_POLL_MS : POLL_MS);
    }
}

}  // namespace

int vs_show(arg_set* args)
{
    static const char* const options[] = {"zoom", nullptr};
    int zoom = DEFAULT_ZOOM;
    if (!vs_known_options(args, options) || !vs_number_option(args, "zoom", 1, MAX_ZOOM, &zoom))
        return TOOL_USAGE;
    if (args_count(args) != 1) {
        plat_puts(PLAT_STDERR, "show: takes no file name\n");
        return TOOL_USAGE;
    }

    watched_screen screen;
    if (!screen.open())
        return TOOL_FAILED;
    // A window that watches the screen for hours should not keep the
    // screensaver away.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The picture is drawn pixel by pixel into the window's own memory and
    // only when it changes: no graphics driver is needed for that.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        plat_printf(PLAT_STDERR, "cannot open a window: %s\n", SDL_GetError());
        return TOOL_FAILED;
    }
    int status = run_window(screen, zoom);
    SDL_Quit();
    return status;
}
