// Taking the visible area, or the whole window, out of the screen.
#include <cstring>

#include "dos_out.h"
#include "vexascreen.h"

namespace {

// A copy out of the mapped window, run under the guard against a screen
// file cut short (whose lost part would fault when read).
struct copy_job {
    const uint8_t* window;
    void* out;
    void (*copy)(const uint8_t* window, void* out);
};

void run_copy(void* ctx)
{
    auto* job = static_cast<copy_job*>(ctx);
    job->copy(job->window, job->out);
}

bool guarded_copy(const plat_screen& s, void (*copy)(const uint8_t*, void*), void* out)
{
    if (!plat_screen_whole(&s))
        return false;
    copy_job job{s.mem(), out, copy};
    return plat_screen_read(&s, run_copy, &job) != 0;
}

}  // namespace

void vs_copy_visible(const uint8_t* window, vs_visible* out)
{
    for (int y = 0; y < GR_HEIGHT; ++y)
        std::memcpy(out->rows[y], window + y * GR_PITCH, VS_ROW_BYTES);
}

bool vs_copy_screen(const plat_screen& s, vs_visible* out)
{
    return guarded_copy(
        s, [](const uint8_t* window, void* to) { vs_copy_visible(window, static_cast<vs_visible*>(to)); }, out);
}

bool vs_follow_screen(const plat_screen& s, vs_visible* shown)
{
    // Compared where it lies first: a screen that stays still costs one read
    // of it, and no look at the file's length.
    struct compare_job {
        const uint8_t* window;
        const vs_visible* shown;
        bool same;
    };
    compare_job job{s.mem(), shown, true};
    const bool read = plat_screen_read(
                          &s,
                          [](void* ctx) {
                              auto* j = static_cast<compare_job*>(ctx);
                              for (int y = 0; y < GR_HEIGHT && j->same; ++y)
                                  j->same = std::memcmp(j->shown->rows[y], j->window + y * GR_PITCH, VS_ROW_BYTES) == 0;
                          },
                          &job) != 0;
    if (!read || job.same)
        return false;
    vs_visible now;
    if (!vs_copy_screen(s, &now))
        return false;
    *shown = now;
    return true;
}

bool vs_copy_window(const plat_screen& s, uint8_t* out)
{
    return guarded_copy(
        s, [](const uint8_t* window, void* to) { std::memcpy(to, window, PLAT_SCREEN_BYTES); }, out);
}

bool vs_read_screen(vs_visible* out)
{
    plat_screen s;
    if (!plat_screen_open(&s, 0))
        return false;
    bool ok = vs_copy_screen(s, out);
    if (!ok)
        plat_printf(PLAT_STDERR, "screen %s was cut short while it was read\n", plat_screen_path());
    plat_screen_close(&s);
    return ok;
}
