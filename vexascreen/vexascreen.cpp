// vexascreen: shows the host screen in a live window, saves it as PNG,
// previews it as text in a terminal, clears it, writes text onto it, or cuts
// a vexa image out of it.  The first parameter names the mode; each mode
// takes its own parameters and options.
#include <cstring>

#include "args.h"
#include "dos_out.h"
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

}  // namespace

char** vs_argv = nullptr;

int main(int argc, char** argv)
{
    vs_argv = argv;
    arg_set* args = args_parse(tool_start(argc), argv);
    if (args == nullptr)
        return tool_out_of_memory();

    // --version anywhere on the line (stored as the option "-version").
    for (int16_t n = 1; n <= args_option_count(args); ++n) {
        if (std::strcmp(args_option(args, n), "-version") == 0) {
            plat_puts(PLAT_STDOUT, "vexascreen " VEXA_VERSION "\n");
            args_free(args);
            return tool_flush_stdout();
        }
    }

    const char* name = args_param(args, 1);
    const vs_mode* mode = nullptr;
    for (const vs_mode& m : MODES) {
        if (name != nullptr && std::strcmp(name, m.name) == 0)
            mode = &m;
    }
    if (mode == nullptr)
        tool_usage(USAGE, args_progname(args));

    int status = mode->run(args);
    if (status == TOOL_USAGE)
        tool_usage(USAGE, args_progname(args));
    args_free(args);
    return status;
}
