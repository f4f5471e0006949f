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
    static const char* const with_quantise[] = {"r", "scale", "quantise", nullptr};
    static const char* const with_indexed[] = {"r", "scale", "indexed", nullptr};
    png_bridge_options opt;
    if (!tool_known_options(args, takes_quantise ? with_quantise : with_indexed, prog) ||
        !tool_number_option(args, "scale", 1, PNG_BRIDGE_MAX_SCALE, &opt.scale, prog) ||
        !tool_flag_option(args, "r", &opt.reverse, prog) ||
        (takes_quantise && !tool_flag_option(args, "quantise", &opt.quantise, prog)) ||
        (!takes_quantise && !tool_flag_option(args, "indexed", &opt.indexed, prog)) || args_count(args) < 2)
        tool_usage(usage, prog);

    status = work(img, opt, args_param(args, 1), args_param(args, 2));
    args_free(args);
    vexa_free(img);
    return status;
}
