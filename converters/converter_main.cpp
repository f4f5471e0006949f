/*
 * Runs a converter from its table entry: parse, answer help or version, read the options, do the
 * work, release both records. Usage errors from the option reading and from the work meet in one
 * place near the end, so the usage line is printed once.
 */
#include "converter_main.h"

#include "args.h"
#include "dos_out.h"
#include "tool_files.h"
#include "tool_help.h"
#include "tool_main.h"

int converter_main(int argc, char** argv, const converter& c)
{
    arg_set* args = tool_parse(tool_start(argc), argv);
    vexa_image* img = vexa_new();
    if (args == nullptr || img == nullptr)
        return tool_out_of_memory();
    png_bridge_options opt;
    // The table's entries store into opt, so tool_read_options must run before the work sees opt.
    const std::vector<tool_option> options = c.options(&opt);
    int status = TOOL_DONE;
    if (tool_help_or_version(args, c.name, tool_help_text(c.help_before, options, c.help_after).c_str(), &status)) {
        args_free(args);
        vexa_free(img);
        return status;
    }
    const char* prog = args_progname(args);
    const bool read = tool_read_options(args, options, prog) && args_count(args) >= 2;
    if (read && c.work_all != nullptr) {
        std::vector<const char*> files;
        for (int16_t i = 1; i <= args_count(args); ++i)
            files.push_back(args_param(args, i));
        status = c.work_all(img, opt, prog, files);
    } else if (read) {
        status = c.work(img, opt, args_param(args, 1), args_param(args, 2));
    }
    // A TOOL_USAGE from the work has already said what is wrong; only the usage line is added.
    if (!read || status == TOOL_USAGE) {
        // The usage line, then the records let go of before the usage status.
        const std::string usage = std::string("usage: ") + prog + " " + tool_usage_parts(options) + " " + c.params;
        plat_puts(PLAT_STDERR, (usage + "\n").c_str());
        status = TOOL_USAGE;
    }
    args_free(args);
    vexa_free(img);
    return status;
}
