// vexadump: prints a vexa image as a text picture on standard output.
#include "args.h"
#include "vexa.h"
#include "tool_main.h"

int main(int argc, char** argv)
{
    arg_set* args = args_parse(tool_start(argc), argv);
    vexa_image* img = vexa_new();
    if (args == nullptr || img == nullptr)
        return tool_out_of_memory();
    if (args_has_option(args, "r"))
        vexa_set_reverse(img);
    if (args_count(args) < 1)
        tool_usage("usage: %s [-r] vexa_file\n", args_progname(args));

    // Stays in force when the load fails, and nothing is then printed.
    int status = TOOL_FAILED;
    if (vexa_load(img, args_param(args, 1))) {
        vexa_print_text(img);
        // Printed text may still be waiting in a buffer, so the flush decides the status: a failed
        // write must not end as TOOL_DONE.
        status = tool_flush_stdout();
    }
    args_free(args);
    vexa_free(img);
    return status;
}
