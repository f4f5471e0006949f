/*
 * Reads the converters' options and leaves only when at least two file names are there too;
 * otherwise tool_usage ends the process.
 */
#include "converter_args.h"

#include "tool_main.h"
#include "tool_options.h"

void converter_options(arg_set* args, const char* usage, bool takes_quantise, png_bridge_options* opt)
{
    const char* prog = args_progname(args);
    static const char* const with_quantise[] = {"r", "scale", "quantise", nullptr};
    static const char* const without[] = {"r", "scale", nullptr};
    // The chain stops at its first failed check. Without takes_quantise, -quantise counts as
    // unknown.
    if (!tool_known_options(args, takes_quantise ? with_quantise : without, prog) ||
        !tool_number_option(args, "scale", 1, PNG_BRIDGE_MAX_SCALE, &opt->scale, prog) ||
        !tool_flag_option(args, "r", &opt->reverse, prog) ||
        (takes_quantise && !tool_flag_option(args, "quantise", &opt->quantise, prog)) || args_count(args) < 2)
        tool_usage(usage, prog);
}
