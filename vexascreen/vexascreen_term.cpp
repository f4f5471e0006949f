// term [-width:N] [-tall]: a text preview of the visible area for a terminal,
// one shade character per cell.  The characters stand for ink, as the level
// characters of a text picture do: a blank for level 0 up to a full block for
// level 3.
//
// A cell is about twice as high as it is wide, so with square pixels a cell
// covers a block of pixels twice as high as wide: 8 x 16 pixels at the
// default 80 columns, 15 lines.  -tall takes the rows as twice as high (the
// 4:3 view), 8 x 8 pixels a cell and 30 lines.  Each cell shows the level
// nearest to the mean of its block, so a detail much thinner than a cell
// fades out.
//
// -follow keeps the preview on the terminal's alternate screen, the cursor
// hidden, and draws it again in place whenever the screen changes, until q,
// Ctrl-C or the end of input; the terminal is put back as it was at the end,
// also when a signal ends the program.  The screen is compared with what is
// shown every POLL_MS, while waiting for a key.
#include <string>

#include "dos_out.h"
#include "host_term.h"
#include "tool_main.h"
#include "tool_options.h"
#include "vexascreen.h"

namespace {

constexpr int DEFAULT_COLUMNS = 80;
constexpr int MIN_COLUMNS = 8;
constexpr int MAX_COLUMNS = GR_WIDTH;
constexpr int32_t POLL_MS = 50;

// The alternate screen with the cursor hidden, and back.
constexpr const char* ENTER = "\x1b[?1049h\x1b[?25l";
constexpr const char* LEAVE = "\x1b[?25h\x1b[?1049l";
constexpr const char* HOME = "\x1b[H";
constexpr const char* END_OF_LINE = "\x1b[K";
constexpr const char* NEXT_LINE = "\x1b[K\n";  // the rest of a longer line cleared
constexpr const char* END_OF_SCREEN = "\x1b[J";

// UTF-8 of blank, light shade, dark shade and full block: 0, 1/4, 3/4 and
// all of a cell inked, the nearest to the levels' 0, 1/3, 2/3 and 1.
constexpr const char* SHADES[4] = {" ", "\u2591", "\u2593", "\u2588"};

// Lines for a width: the screen is 8:3 with square pixels, 4:3 with tall
// ones, and a cell is 1:2.
int line_count(int columns, bool tall)
{
    int per = tall ? 8 : 16;
    int lines = (2 * 3 * columns + per) / (2 * per);
    return lines < 1 ? 1 : lines;
}

uint8_t cell_level(const vs_visible& v, int x0, int x1, int y0, int y1)
{
    int sum = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x)
            sum += vs_level(v, x, y);
    }
    int count = (x1 - x0) * (y1 - y0);
    return static_cast<uint8_t>((2 * sum + count) / (2 * count));
}

// The preview's lines, each ended by line_end except the last when
// last_end is false.
std::string preview(const vs_visible& v, int columns, bool tall, const char* line_end, bool last_end)
{
    const int lines = line_count(columns, tall);
    std::string text;
    for (int r = 0; r < lines; ++r) {
        const int y0 = r * GR_HEIGHT / lines;
        const int y1 = (r + 1) * GR_HEIGHT / lines;
        for (int c = 0; c < columns; ++c) {
            const int x0 = c * GR_WIDTH / columns;
            const int x1 = (c + 1) * GR_WIDTH / columns;
            text += SHADES[cell_level(v, x0, x1, y0, y1)];
        }
        if (r + 1 < lines || last_end)
            text += line_end;
    }
    return text;
}

// Whether the keys end the preview: q, Ctrl-C, or Ctrl-D (the end of input
// typed at a terminal in raw mode).
bool ends(const uint8_t* keys, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        if (keys[i] == 'q' || keys[i] == 'Q' || keys[i] == 0x03 || keys[i] == 0x04)
            return true;
    }
    return false;
}

int follow(int columns, bool tall)
{
    vs_watched_screen screen;
    if (!screen.open(nullptr))
        return TOOL_FAILED;
    const char* name = nullptr;
    const char* why = nullptr;
    if (!host_term_open(&name, &why)) {
        plat_printf(PLAT_STDERR, "term: -follow needs a terminal for its keys: %s: %s\n", name, why);
        return TOOL_FAILED;
    }
    host_term_on_restore(LEAVE);
    plat_puts(PLAT_STDOUT, ENTER);

    int status = TOOL_DONE;
    vs_visible shown;
    bool drawn = false;
    for (int looks = 1;; ++looks) {
        // The screen's name may have come to lead to another file: made
        // anew, or another file renamed over it.
        if (looks % (VS_RECHECK_MS / POLL_MS) == 0)
            screen.recheck();
        // A screen cut short keeps its last picture until it is whole again.
        if (drawn ? screen.follow(&shown) : screen.copy(&shown)) {
            drawn = true;
            const std::string text = std::string(HOME) + preview(shown, columns, tall, NEXT_LINE, false) +
                                     END_OF_LINE + END_OF_SCREEN;
            plat_puts(PLAT_STDOUT, text.c_str());
            if (!plat_flush(PLAT_STDOUT)) {
                status = TOOL_FAILED;
                break;
            }
        }
        uint8_t keys[32];
        const int32_t got = host_term_read(keys, sizeof keys, POLL_MS);
        if (got < 0 || ends(keys, got))
            break;
    }
    host_term_close();
    if (status != TOOL_DONE)
        plat_puts(PLAT_STDERR, "write error standard output\n");
    return status;
}

}  // namespace

int vs_term(arg_set* args)
{
    static const char* const options[] = {"width", "tall", "follow", nullptr};
    int columns = DEFAULT_COLUMNS;
    bool tall = false;
    bool following = false;
    if (!tool_known_options(args, options, "term") ||
        !tool_number_option(args, "width", MIN_COLUMNS, MAX_COLUMNS, &columns, "term") ||
        !tool_flag_option(args, "tall", &tall, "term") || !tool_flag_option(args, "follow", &following, "term"))
        return TOOL_USAGE;
    if (args_count(args) != 1) {
        plat_puts(PLAT_STDERR, "term: takes no file name\n");
        return TOOL_USAGE;
    }
    if (following)
        return follow(columns, tall);

    vs_visible v;
    if (!vs_read_screen(&v))
        return TOOL_FAILED;
    plat_puts(PLAT_STDOUT, preview(v, columns, tall, "\n", true).c_str());
    return tool_flush_stdout();
}
