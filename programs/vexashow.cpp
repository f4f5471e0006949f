// vexashow: draws a vexa image on the screen with its top-left pixel at a
// given column and row, and leaves it there.
#include "args.h"
#include "vexa.h"
#include "screen_file.h"
#include "gr.h"
#include "coord.h"
#include "tool_main.h"

namespace {

struct draw_job {
    vexa_image* img;
    int16_t x;
    int16_t y;
};

void draw(void* ctx)
{
    auto* job = static_cast<draw_job*>(ctx);
    vexa_draw(job->img, job->x, job->y);
}

}  // namespace

int main(int argc, char** argv)
{
    arg_set* args = args_parse(tool_start(argc), argv);
    vexa_image* img = vexa_new();
    if (args == nullptr || img == nullptr)
        return tool_out_of_memory();
    if (args_count(args) < 3)
        tool_usage("usage: %s [-r] vexa_file x y\n", args_progname(args));
    if (args_has_option(args, "r"))
        vexa_set_reverse(img);

    // The screen is reached only once there is a picture to draw, so a
    // usage error or a file that does not load never opens, creates or
    // changes the screen file.
    int status = TOOL_FAILED;
    if (vexa_load(img, args_param(args, 1))) {
        const int16_t x = tool_coord(args_param(args, 2));
        const int16_t y = tool_coord(args_param(args, 3));
        plat_screen screen;
        if (plat_screen_open(&screen, 1)) {
            // vexa_draw draws on the default target: the screen, while it
            // draws.  Another process may cut the screen file short
            // meanwhile: that ends the drawing with a message, not a fault.
            {
                const gr_window_scope on(screen.mem());
                draw_job job{img, x, y};
                if (plat_screen_draw(&screen, draw, &job))
                    status = TOOL_DONE;
            }
            plat_screen_close(&screen);
        }
    }
    args_free(args);
    vexa_free(img);
    return status;
}
