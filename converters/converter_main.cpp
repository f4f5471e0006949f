#include "converter_main.h"

#include "args.h"
#include "tool_files.h"
#include "tool_help.h"
#include "tool_main.h"
#include "tool_options.h"

int converter_main(int argc, char** argv, const char* name, const char* usage, const char* help, bool takes_quantise,
                   converter_work work)
{
    arg_set* args = tool_parse(tool_start(argc), argv);
    vexa_image* img = vexa_new();
    if (args == nullptr || img == nullptr)
        return tool_out_of_memory();
    int status = TOOL_DONE;
    if (tool_help_or_version(args, name, help, &status)) {
        args_free(args);
        vexa_free(img);
        return status;
    }
    const char* prog = args_progname(args);
    png_bridge_options opt;
    // The options, in the order they are checked.
    const tool_option options[] = {
        tool_number("scale", 1, PNG_BRIDGE_MAX_SCALE, &opt.scale),
        tool_flag("r", &opt.reverse),
        takes_quantise ? tool_flag("quantise", &opt.quantise) : tool_flag("indexed", &opt.indexed),
    };
    if (!tool_read_options(args, options, prog) || args_count(args) < 2)
        tool_usage(usage, prog);

    status = work(img, opt, args_param(args, 1), args_param(args, 2));
    args_free(args);
    vexa_free(img);
    return status;
}
