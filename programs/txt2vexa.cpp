// txt2vexa: turns a text picture into a vexa image file.
#include "args.h"
#include "vexa.h"
#include "tool_main.h"

int main(int argc, char** argv)
{
    arg_set* args = args_parse(tool_start(argc), argv);
    vexa_image* img = vexa_new();
    if (args == nullptr || img == nullptr)
        return tool_out_of_memory();
    if (args_count(args) < 2)
        tool_usage("usage: %s src_file vexa_file\n", args_progname(args));

    // The text picture is closed before the output is opened, so both names
    // may be the same file.
    int status = TOOL_FAILED;
    if (vexa_load_text(img, args_param(args, 1)) && vexa_save(img, args_param(args, 2)))
        status = TOOL_DONE;
    args_free(args);
    vexa_free(img);
    return status;
}
