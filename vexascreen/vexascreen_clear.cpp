// clear LEVEL: fills the visible area of the screen with one level.
#include "dos_out.h"
#include "screen_file.h"
#include "tool_main.h"
#include "tool_options.h"
#include "vexascreen.h"

namespace {

struct clear_job {
    gr_screen target;
    uint8_t level;
};

// Called through plat_screen_draw, with ctx pointing at the local job of vs_clear.
void clear(void* ctx)
{
    auto* job = static_cast<clear_job*>(ctx);
    gr_screen_clear(&job->target, job->level);
}

}  // namespace

int vs_clear(arg_set* args)
{
    if (!tool_read_options(args, {}, "clear"))  // it takes none
        return TOOL_USAGE;
    int level = 0;
    // The mode's name is parameter 1, so "clear 2" has a count of 2 and its level is parameter 2.
    // The range 0 to 3 means the later cast to uint8_t loses nothing.
    if (args_count(args) != 2 || !args_parse_number(args_param(args, 2), 0, 3, &level)) {
        plat_puts(PLAT_STDERR, "clear: give one level, 0, 1, 2 or 3\n");
        return TOOL_USAGE;
    }
    plat_screen s;
    if (!plat_screen_open(&s, 1))
        return TOOL_FAILED;
    clear_job job{{s.mem()}, static_cast<uint8_t>(level)};
    const bool whole = plat_screen_draw(&s, clear, &job) != 0;
    plat_screen_close(&s);
    return whole ? TOOL_DONE : TOOL_FAILED;
}
