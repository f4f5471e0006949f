// vexascreen: shows the host screen in a live window, saves it as PNG,
// previews it as text in a terminal, clears it, writes text onto it, cuts
// a vexa image out of it, or puts a picture onto it.  The first parameter names the mode; each mode
// takes its own parameters and options.
#include <cstring>
#include <string>
#include <vector>

#include "args.h"
#include "dos_out.h"
#include "tool_files.h"
#include "tool_help.h"
#include "tool_main.h"
#include "tool_options.h"
#include "vexascreen.h"

namespace {

// A mode: its name, what follows it on the command line, what the usage
// and --help say of it, and the function that runs it.
struct vs_mode {
    const char* name;
    int (*run)(arg_set* args);
    std::string synopsis;  // its parameters and options: "FILE [-scale:N] [-tall]"
    std::string usage;     // the usage's words on it, on one line
    std::string help;      // --help's, its lines apart by "\n"
};

// The modes, in the order the usage and --help list them; main runs the one
// whose name is the first parameter (vexascreen.h declares their functions).
std::vector<vs_mode> modes()
{
    const std::string sizes = tool_word_list(tool_size_words());
    return {
        {"show", vs_show, "[-zoom:N] [-tall]",
         "live window of the screen, zoom 1 to 4 (default 2); s saves a snapshot",
         "a live window of the screen, zoomed 1 to 4\n"
         "times (default 2); s saves a snapshot"},
        {"png", vs_png, "FILE [-scale:N] [-tall]", "save the screen as PNG, scale 1 to 8 (default 1)",
         "the screen saved as a PNG, every pixel N x N\n"
         "(1 to 8, default 1); FILE - is standard output"},
        {"term", vs_term, "[-width:N] [-tall] [-colour] [-follow]",
         "text preview, 8 to 640 columns (default: the terminal's width, else 80); -colour: two cells a "
         "character in grey; -follow: kept up to date",
         "a text preview, 8 to 640 columns (default:\n"
         "the terminal's width, else 80); -colour: two\n"
         "cells a character in grey; -follow: kept up\n"
         "to date"},
        {"clear", vs_clear, "LEVEL", "fill the screen with level 0, 1, 2 or 3",
         "the screen filled with level 0, 1, 2 or 3"},
        {"text", vs_text, "X Y WORD... [-sjis]", "write the words (UTF-8, or Shift JIS with -sjis) at column X, row Y",
         "the words written at column X, row Y, in\n"
         "UTF-8 (or Shift JIS with -sjis)"},
        {"grab", vs_grab, "X Y SIZE FILE [-r]", "cut SIZE (" + sizes + ") at column X, row Y into a vexa file",
         "the SIZE (" + sizes + ") at column X,\n"
         "row Y cut into a vexa file, -r reversed; FILE\n"
         "- is standard output"},
        {"load", vs_load, "PICTURE [X Y] [options]",
         "put a picture (any img2vexa reads) on the screen at column X, row Y (default 0 0) with img2vexa's options: at its "
         "own size, a larger one fitted to the screen, or fitted to -size:WxH (up to 640x240)",
         "a picture (any img2vexa reads) put on the\n"
         "screen at column X, row Y (default 0 0),\n"
         "made as img2vexa makes it (its options,\n"
         "-tall, -alpha, -map...): at its own size, a\n"
         "larger one fitted to the screen, or fitted\n"
         "to -size:WxH (up to 640x240); off the\n"
         "screen's edge not drawn"},
    };
}

// Where the words on a mode begin: in the usage, and in --help.
constexpr std::size_t USAGE_COLUMN = 47;
constexpr std::size_t HELP_COLUMN = 31;

std::string usage_of(const char* prog, const std::vector<vs_mode>& all)
{
    std::string usage = std::string("usage: ") + prog + " MODE ...\n";
    for (const vs_mode& m : all)
        usage += tool_help_column(std::string("  ") + m.name + " " + m.synopsis, USAGE_COLUMN, m.usage);
    usage += "  -tall draws every row twice, for the 4:3 view (640 x 480)\n";
    usage += tool_help_column("  --version", USAGE_COLUMN, "print the version");
    return usage;
}

std::string help_of(const std::vector<vs_mode>& all)
{
    std::string help =
        "vexascreen shows the screen that vexashow draws on (a file standing in for\n"
        "the machine's screen memory), saves it, previews it, clears it, writes text\n"
        "onto it, cuts a vexa image out of it, or puts a picture onto it.\n"
        "\n"
        "usage: vexascreen MODE ...\n";
    for (const vs_mode& m : all)
        help += tool_help_column(std::string("  ") + m.name + " " + m.synopsis, HELP_COLUMN, m.help);
    help += "\n";
    help += "  -tall        every row drawn twice, for the 4:3 view (640 x 480)\n";
    help += TOOL_HELP_VERSION_LINES;
    help +=
        "\n"
        "The screen is the file that VEXA_SCREEN names, else \"screen\" in the\n"
        "user's state folder.\n";
    return help;
}

}  // namespace

char** vs_argv = nullptr;

int main(int argc, char** argv)
{
    vs_argv = argv;
    arg_set* args = tool_parse(tool_start(argc), argv);
    if (args == nullptr)
        return tool_out_of_memory();

    const std::vector<vs_mode> all = modes();
    int status = TOOL_DONE;
    if (tool_help_or_version(args, "vexascreen", help_of(all).c_str(), &status)) {
        args_free(args);
        return status;
    }

    const char* name = args_param(args, 1);
    const vs_mode* mode = nullptr;
    for (const vs_mode& m : all) {
        if (name != nullptr && std::strcmp(name, m.name) == 0)
            mode = &m;
    }
    if (mode == nullptr)
        tool_usage_text(usage_of(args_progname(args), all).c_str());

    status = mode->run(args);
    if (status == TOOL_USAGE)
        tool_usage_text(usage_of(args_progname(args), all).c_str());
    args_free(args);
    return status;
}
