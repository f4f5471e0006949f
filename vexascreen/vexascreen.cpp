// vexascreen: shows the host screen in a live window, saves it as PNG,
// previews it as text in a terminal, clears it, writes text onto it, or cuts
// a vexa image out of it.  The first parameter names the mode; each mode
// takes its own parameters and options.
#include <cstring>

#include "args.h"
#include "dos_out.h"
#include "tool_files.h"
#include "tool_help.h"
#include "tool_main.h"
#include "vexascreen.h"

namespace {

struct vs_mode {
    const char* name;
    int (*run)(arg_set* args);
};

// A new mode is one more line here and one more line of the usage.
constexpr vs_mode MODES[] = {
    {"show", vs_show},
    {"png", vs_png},
    {"term", vs_term},
    {"clear", vs_clear},
    {"text", vs_text},
    {"grab", vs_grab},
};

constexpr const char* USAGE =
    "usage: %s MODE ...\n"
    "  show [-zoom:N] [-tall]                       live window of the screen, zoom 1 to 4 (default 2); s saves a snapshot\n"
    "  png FILE [-scale:N] [-tall]                  save the screen as PNG, scale 1 to 8 (default 1)\n"
    "  term [-width:N] [-tall] [-colour] [-follow]  text preview, 8 to 640 columns (default: the terminal's width, else 80); -colour: two cells a character in grey; -follow: kept up to date\n"
    "  clear LEVEL                                  fill the screen with level 0, 1, 2 or 3\n"
    "  text X Y WORD... [-sjis]                     write the words (UTF-8, or Shift JIS with -sjis) at column X, row Y\n"
    "  grab X Y SIZE FILE [-r]                      cut SIZE (48x48, 32x32 or 64x24) at column X, row Y into a vexa file\n"
    "  -tall draws every row twice, for the 4:3 view (640 x 480)\n"
    "  --version                                    print the version\n";

constexpr const char* HELP =
    "vexascreen shows the screen that vexashow draws on (a file standing in for\n"
    "the machine's screen memory), saves it, previews it, clears it, writes text\n"
    "onto it, or cuts a vexa image out of it.\n"
    "\n"
    "usage: vexascreen MODE ...\n"
    "  show [-zoom:N] [-tall]       a live window of the screen, zoomed 1 to 4\n"
    "                               times (default 2); s saves a snapshot\n"
    "  png FILE [-scale:N] [-tall]  the screen saved as a PNG, every pixel N x N\n"
    "                               (1 to 8, default 1); FILE - is standard output\n"
    "  term [-width:N] [-tall] [-colour] [-follow]\n"
    "                               a text preview, 8 to 640 columns (default:\n"
    "                               the terminal's width, else 80); -colour: two\n"
    "                               cells a character in grey; -follow: kept up\n"
    "                               to date\n"
    "  clear LEVEL                  the screen filled with level 0, 1, 2 or 3\n"
    "  text X Y WORD... [-sjis]     the words written at column X, row Y, in\n"
    "                               UTF-8 (or Shift JIS with -sjis)\n"
    "  grab X Y SIZE FILE [-r]      the SIZE (48x48, 32x32 or 64x24) at column X,\n"
    "                               row Y cut into a vexa file, -r reversed; FILE\n"
    "                               - is standard output\n"
    "\n"
    "  -tall        every row drawn twice, for the 4:3 view (640 x 480)\n"
    "  --help       this text\n"
    "  --version    the version\n"
    "\n"
    "The screen is the file that VEXA_SCREEN names, else \"screen\" in the\n"
    "user's state folder.\n";

}  // namespace

char** vs_argv = nullptr;

int main(int argc, char** argv)
{
    vs_argv = argv;
    arg_set* args = tool_parse(tool_start(argc), argv);
    if (args == nullptr)
        return tool_out_of_memory();

    int status = TOOL_DONE;
    if (tool_help_or_version(args, "vexascreen", HELP, &status)) {
        args_free(args);
        return status;
    }

    const char* name = args_param(args, 1);
    const vs_mode* mode = nullptr;
    for (const vs_mode& m : MODES) {
        if (name != nullptr && std::strcmp(name, m.name) == 0)
            mode = &m;
    }
    if (mode == nullptr)
        tool_usage(USAGE, args_progname(args));

    status = mode->run(args);
    if (status == TOOL_USAGE)
        tool_usage(USAGE, args_progname(args));
    args_free(args);
    return status;
}
