// clear LEVEL: fills the visible area of the screen with one level.
#include "dos_out.h"
#include "screen_file.h"
#include "tool_main.h"
#include "tool_options.h"
#include "vexascreen.h"

namespace {

void clear(void* ctx) { gr_clear(*static_cast<const uint8_t*>(ctx)); }

}  // namespace

int vs_clear(arg_set* args)
{
    if (!tool_read_options(args, {}, "clear"))  // it takes none
        return TOOL_USAGE;
    int level = 0;
    if (args_count(args) != 2 || !args_parse_number(args_param(args, 2), 0, 3, &level)) {
        plat_puts(PLAT_STDERR, "clear: give one level, 0, 1, 2 or 3\n");
        return TOOL_USAGE;
    }
    plat_screen s;
    if (!plat_screen_open(&s, 1))
        return TOOL_FAILED;
    gr_set_window(s.mem);
    uint8_t fill = static_cast<uint8_t>(level);
    const int16_t whole = plat_screen_draw(&s, clear, &fill);
    gr_set_window(nullptr);
    plat_screen_close(&s);
    return whole ? TOOL_DONE : TOOL_FAILED;
}
