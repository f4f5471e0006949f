// text X Y WORD... [-sjis]: writes a line of text onto the screen with the
// font service's glyphs.  The words are joined by single blanks; they are
// UTF-8, or Shift JIS bytes as they stand with -sjis.
#include <cstdlib>
#include <string>

#include "dos_out.h"
#include "screen_file.h"
#include "screen_text.h"
#include "tool_main.h"
#include "tool_options.h"
#include "vexascreen.h"

namespace {

struct text_job {
    uint8_t* window;
    uint16_t x;
    int16_t y;
    const char* text;
};

void draw(void* ctx)
{
    auto* job = static_cast<text_job*>(ctx);
    screen_text_draw(job->window, job->x, job->y, job->text);
}

}  // namespace

int vs_text(arg_set* args)
{
    bool sjis = false;
    const tool_option options[] = {tool_flag("sjis", &sjis)};
    if (!tool_read_options(args, options, "text"))
        return TOOL_USAGE;
    int x = 0, y = 0;
    if (args_count(args) < 4 || !args_parse_number(args_param(args, 2), 0, GR_WIDTH - 1, &x) ||
        !args_parse_number(args_param(args, 3), 0, GR_HEIGHT - 1, &y)) {
        plat_puts(PLAT_STDERR, "text: give a column 0 to 639, a row 0 to 239 and the text\n");
        return TOOL_USAGE;
    }
    std::string text = args_param(args, 4);
    for (int16_t n = 5; n <= args_count(args); ++n)
        text += std::string(" ") + args_param(args, n);

    // The font is loaded and the text checked before the screen is opened:
    // a text that cannot be drawn neither creates nor changes the screen.
    char* prepared = screen_text_prepare(text.c_str(), sjis ? SCREEN_TEXT_SJIS : SCREEN_TEXT_UTF8);
    if (prepared == nullptr)
        return TOOL_FAILED;
    plat_screen s;
    int status = TOOL_FAILED;
    if (plat_screen_open(&s, 1)) {
        text_job job{s.mem(), static_cast<uint16_t>(x), static_cast<int16_t>(y), prepared};
        if (plat_screen_draw(&s, draw, &job))
            status = TOOL_DONE;
        plat_screen_close(&s);
    }
    std::free(prepared);
    return status;
}
