// text X Y WORD... [-sjis]: writes a line of text onto the screen with the
// font service's glyphs.  The words are joined by single blanks; they are
// UTF-8, or Shift JIS bytes as they stand with -sjis.
#include <string>

#include "dos_out.h"
#include "screen_file.h"
#include "screen_text.h"
#include "tool_main.h"
#include "vexascreen.h"

int vs_text(arg_set* args)
{
    static const char* const options[] = {"sjis", nullptr};
    bool sjis = false;
    if (!vs_known_options(args, options) || !vs_flag_option(args, "sjis", &sjis))
        return TOOL_USAGE;
    int x = 0, y = 0;
    if (args_count(args) < 4 || !vs_parse_number(args_param(args, 2), 0, GR_WIDTH - 1, &x) ||
        !vs_parse_number(args_param(args, 3), 0, GR_HEIGHT - 1, &y)) {
        plat_puts(PLAT_STDERR, "text: give a column 0 to 639, a row 0 to 239 and the text\n");
        return TOOL_USAGE;
    }
    std::string text = args_param(args, 4);
    for (int16_t n = 5; n <= args_count(args); ++n)
        text += std::string(" ") + args_param(args, n);

    plat_screen s;
    if (!plat_screen_open(&s, 1))
        return TOOL_FAILED;
    const int16_t drawn = screen_text(s.mem, static_cast<uint16_t>(x), static_cast<int16_t>(y), text.c_str(),
                                      sjis ? SCREEN_TEXT_SJIS : SCREEN_TEXT_UTF8);
    plat_screen_close(&s);
    return drawn ? TOOL_DONE : TOOL_FAILED;
}
