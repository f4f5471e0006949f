// Taking the visible area out of the screen.
#include <cstring>

#include "dos_out.h"
#include "vexascreen.h"

namespace {

struct copy_job {
    const uint8_t* window;
    vs_visible* out;
};

void run_copy(void* ctx)
{
    auto* job = static_cast<copy_job*>(ctx);
    vs_copy_visible(job->window, job->out);
}

}  // namespace

void vs_copy_visible(const uint8_t* window, vs_visible* out)
{
    for (int y = 0; y < GR_HEIGHT; ++y)
        std::memcpy(out->rows[y], window + y * GR_PITCH, VS_ROW_BYTES);
}

bool vs_copy_screen(const plat_screen& s, vs_visible* out)
{
    // A file cut short under the mapping would make the reads past its end
    // fault; the guard turns that into a failed copy.
    if (!host_window_whole(&s))
        return false;
    copy_job job{s.mem, out};
    return host_window_guard(run_copy, &job) != 0;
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
