/*
 * Finds the screen file's path, maps the file through the host window calls and turns a failed
 * open into one message and a 0 result. The path lies in one static buffer that each lookup
 * overwrites, whether it comes from opening, from drawing's failure message or from a caller
 * asking for the path. Drawing and reading run the caller's work under the host's guard.
 */
#include "screen_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dos_out.h"
#include "host_state.h"

namespace {

char path_buf[4096];

// Puts the screen's path into path_buf: HOST_STATE_FOUND, or why not.
int16_t find_path()
{
    const char* env = std::getenv("VEXA_SCREEN");
    if (env != nullptr && env[0] != '\0') {
        const size_t n = std::strlen(env);
        // n leaves out the NUL, so 4095 bytes is the longest path that fits; a longer one is
        // refused, as a cut path would name another file.
        if (n >= sizeof path_buf) {
            path_buf[0] = '\0';
            return HOST_STATE_TOO_LONG;
        }
        std::memcpy(path_buf, env, n + 1);
        return HOST_STATE_FOUND;
    }
    return host_state_file("screen", path_buf, static_cast<int32_t>(sizeof path_buf));
}

}  // namespace

const char* plat_screen_path() { return find_path() == HOST_STATE_FOUND ? path_buf : nullptr; }

int16_t plat_screen_open(plat_screen* s, int16_t writable)
{
    *s = plat_screen{};
    switch (find_path()) {
    case HOST_STATE_FOUND:
        break;
    case HOST_STATE_UNKNOWN:
        plat_printf(PLAT_STDERR, "cannot find the screen: set VEXA_SCREEN or %s\n", host_state_hint());
        return 0;
    case HOST_STATE_RELATIVE:
        plat_printf(PLAT_STDERR, "cannot find the screen: %s (%s) is not an absolute path\n", host_state_hint(),
                    host_state_value());
        return 0;
    default:
        plat_printf(PLAT_STDERR, "the screen's path is longer than %ld bytes\n",
                    static_cast<long>(sizeof path_buf - 1));
        return 0;
    }
    const char* path = path_buf;
    int16_t r = host_window_open(path, writable != 0, &s->window);
    // Creating only makes the file, so it has to be opened again to be mapped. The second result
    // goes through the same switch as the first.
    if (r == HOST_WINDOW_MISSING && writable) {
        if (!host_window_create(path)) {
            plat_report(PLAT_CANNOT_CREATE_SCREEN, path, std::strerror(errno));
            return 0;
        }
        r = host_window_open(path, writable != 0, &s->window);
    }
    switch (r) {
    case HOST_WINDOW_OK:
        return 1;
    case HOST_WINDOW_NOT_SCREEN:
        plat_printf(PLAT_STDERR, "screen %s is not a %ld-byte screen file; left unchanged\n", path,
                    static_cast<long>(PLAT_SCREEN_BYTES));
        return 0;
    case HOST_WINDOW_NO_MAP:
        plat_report(PLAT_CANNOT_MAP_SCREEN, path, std::strerror(errno));
        return 0;
    default:
        plat_report(PLAT_CANNOT_OPEN_SCREEN, path, std::strerror(errno));
        return 0;
    }
}

void plat_screen_close(plat_screen* s)
{
    host_window_close(&s->window);
}

int16_t plat_screen_draw(const plat_screen* s, void (*work)(void* ctx), void* ctx)
{
    // The file can shrink without the work touching a lost part, and the guard alone would then
    // count as success, so the size is checked afterwards too.
    if (host_window_guard(work, ctx) && plat_screen_whole(s))
        return 1;
    const char* path = plat_screen_path();
    plat_printf(PLAT_STDERR, "screen %s was cut short\n", path != nullptr ? path : "");
    return 0;
}

int16_t plat_screen_read(const plat_screen*, void (*work)(void* ctx), void* ctx)
{
    // A cut in a part that the work did not touch still gives 1 here.
    return host_window_guard(work, ctx) ? 1 : 0;
}

int16_t plat_screen_whole(const plat_screen* s) { return host_window_whole(&s->window) ? 1 : 0; }
