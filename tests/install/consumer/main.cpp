// A library user's program, built against an installed tree: prints a vexa
// file as its text picture, reversed with -r.  Usage: consumer [-r] FILE
#include "args.h"
#include "dos_out.h"
#include "gr.h"
#include "screen_file.h"
#include "screen_text.h"
#include "vexa.h"

int main(int argc, char** argv)
{
    arg_set* args = args_parse(static_cast<int16_t>(argc), argv);
    vexa_image* img = vexa_new();
    if (args == nullptr || img == nullptr)
        return 2;
    if (args_count(args) < 1) {
        plat_printf(PLAT_STDERR, "usage: %s [-r] FILE\n", args_progname(args));
        return 1;
    }
    if (args_has_option(args, "r"))
        vexa_set_reverse(img);
    int16_t loaded = vexa_load(img, args_param(args, 1));
    if (loaded)
        vexa_print_text(img);
    args_free(args);
    vexa_free(img);
    return loaded ? 0 : 2;
}
