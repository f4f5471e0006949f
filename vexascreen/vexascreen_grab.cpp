// grab X Y SIZE FILE [-r]: the inverse of vexashow.  Cuts the rectangle of
// SIZE (48x48, 32x32 or 64x24) whose top-left pixel is at column X, row Y
// out of the screen into a vexa file.  X and Y are read as vexashow reads
// them, and the picture is cut out as vexa_screen_grab cuts it (every pixel
// found as drawing finds it), so that a picture drawn anywhere comes back
// byte for byte.
#include "coord.h"
#include "dos_out.h"
#include "screen_file.h"
#include "tool_files.h"
#include "tool_main.h"
#include "tool_options.h"
#include "vexa_screen.h"
#include "vexascreen.h"

int vs_grab(arg_set* args)
{
    bool reverse = false;
    const tool_option options[] = {tool_flag("r", &reverse)};
    if (!tool_read_options(args, options, "grab"))
        return TOOL_USAGE;
    const vexa_size_row* size = args_count(args) == 5 ? vexa_size_named(args_param(args, 4)) : nullptr;
    if (size == nullptr) {
        plat_printf(PLAT_STDERR, "grab: give a column, a row, a size (%s) and a file name\n",
                    tool_word_list(tool_size_words()).c_str());
        return TOOL_USAGE;
    }
    const int16_t x = tool_coord(args_param(args, 2));
    const int16_t y = tool_coord(args_param(args, 3));

    // The whole window is copied at once (a picture may wrap anywhere in
    // it), under the guard against a screen file cut short.
    plat_screen s;
    if (!plat_screen_open(&s, 0))
        return TOOL_FAILED;
    static uint8_t window[PLAT_SCREEN_BYTES];
    const bool copied = vs_copy_window(s, window);
    plat_screen_close(&s);
    if (!copied) {
        plat_printf(PLAT_STDERR, "screen %s was cut short while it was read\n", plat_screen_path());
        return TOOL_FAILED;
    }

    vexa_image* img = vexa_new();
    if (img == nullptr)
        return tool_out_of_memory();
    vexa_screen_grab(window, x, y, size, reverse, img);
    const bool saved = tool_save_vexa(img, args_param(args, 5));  // "-": standard output
    vexa_free(img);
    return saved ? TOOL_DONE : TOOL_FAILED;
}
