// term [-width:N] [-tall] [-colour] [-follow]: a text preview of the visible
// area for a terminal, one shade character per cell.  The characters stand
// for ink, as the level characters of a text picture do: a blank for level 0
// up to a full block for level 3.
//
// A cell is about twice as high as it is wide, so with square pixels a cell
// covers a block of pixels twice as high as wide: 8 x 16 pixels at the
// default 80 columns, 15 lines.  -tall takes the rows as twice as high (the
// 4:3 view), 8 x 8 pixels a cell and 30 lines.  Each cell shows the level
// nearest to the mean of its block, so a detail much thinner than a cell
// fades out.
//
// On a terminal the preview is as wide as the terminal, unless -width says.
// Where the terminal has colours (TERM names a 256-colour one or COLORTERM is
// set, or -colour asks), every character is an upper half block whose
// foreground is the grey of the cell above and whose background is the grey
// of the cell below: twice the cells, each as high as wide, in the window's
// four greys (24-bit where COLORTERM says truecolor or 24bit, else the
// 256-colour palette's nearest).  Into a file or a pipe, without -width or
// -colour, the preview is 80 columns of shades, without colour.
//
// -follow keeps the preview on the terminal's alternate screen, the cursor
// hidden, and draws it again in place whenever the screen changes, until q,
// Ctrl-C or the end of input; the terminal is put back as it was at the end,
// also when a signal ends the program.  The screen is compared with what is
// shown every POLL_MS, while waiting for a key.  On a terminal, the preview
// that -follow keeps is no higher than the terminal, so that it can be drawn
// in place.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos_out.h"
#include "tool_report.h"
#include "host_term.h"
#include "tool_files.h"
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
// The upper half block: its foreground over its background.
constexpr const char* UPPER_HALF = "\u2580";
constexpr const char* PLAIN = "\x1b[0m";  // back to the terminal's own colours

enum class colours { none, palette, rgb };

// The 256-colour palette's nearest to each level's grey (VS_GREY): white and
// black are the colour cube's corners, 16 and 231 (exact); the two greys
// come from the grey ramp (8 + 10 n): 248 is 168 for 170, 240 is 88 for 85.
constexpr int PALETTE[4] = {231, 248, 240, 16};

// How the preview is drawn.
struct look {
    int columns;
    bool tall;
    colours colour;
};

// Lines for a width: the screen is 8:3 with square pixels, 4:3 with tall
// ones, and a cell is 1:2.
int line_count(int columns, bool tall)
{
    int per = tall ? 8 : 16;
    int lines = (2 * 3 * columns + per) / (2 * per);
    return lines < 1 ? 1 : lines;
}

// The widest preview, at most columns wide, whose lines fit into rows.
int fit_columns(int columns, int rows, bool tall)
{
    while (columns > MIN_COLUMNS && line_count(columns, tall) > rows)
        --columns;
    return columns;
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

// Cell n of count across size pixels: [*from, *to), at least one pixel (at
// -width:640 -tall in colour, 480 cells share the 240 rows, two a row).
void cell_span(int n, int count, int size, int* from, int* to)
{
    *from = n * size / count;
    *to = (n + 1) * size / count;
    if (*to <= *from)
        *to = *from + 1;
}

// The escape sequence that sets the foreground (38) or background (48) to a
// level's grey.
std::string grey_sequence(int which, uint8_t level, colours colour)
{
    char text[32];
    if (colour == colours::rgb)
        std::snprintf(text, sizeof text, "\x1b[%d;2;%d;%d;%dm", which, VS_GREY[level], VS_GREY[level], VS_GREY[level]);
    else
        std::snprintf(text, sizeof text, "\x1b[%d;5;%dm", which, PALETTE[level]);
    return text;
}

// The preview's lines, each ended by line_end except the last when
// last_end is false.
std::string preview(const vs_visible& v, const look& k, const char* line_end, bool last_end)
{
    const int lines = line_count(k.columns, k.tall);
    // In colour, every character shows two cells, one above the other.
    const int per_line = k.colour == colours::none ? 1 : 2;
    const int rows = lines * per_line;
    std::string text;
    for (int r = 0; r < lines; ++r) {
        int fg = -1;  // the colours set so far on this line
        int bg = -1;
        for (int c = 0; c < k.columns; ++c) {
            int x0, x1;
            cell_span(c, k.columns, GR_WIDTH, &x0, &x1);
            uint8_t level[2];
            for (int half = 0; half < per_line; ++half) {
                int y0, y1;
                cell_span(r * per_line + half, rows, GR_HEIGHT, &y0, &y1);
                level[half] = cell_level(v, x0, x1, y0, y1);
            }
            if (k.colour == colours::none) {
                text += SHADES[level[0]];
                continue;
            }
            if (level[0] != fg)
                text += grey_sequence(38, level[0], k.colour);
            if (level[1] != bg)
                text += grey_sequence(48, level[1], k.colour);
            fg = level[0];
            bg = level[1];
            text += UPPER_HALF;
        }
        if (k.colour != colours::none)
            text += PLAIN;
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

int follow(const look& k)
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
            const std::string text = std::string(HOME) + preview(shown, k, NEXT_LINE, false) +
                                     END_OF_LINE + END_OF_SCREEN;
            plat_puts(PLAT_STDOUT, text.c_str());
            if (!tool_stdout_reached()) {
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
        tool_report(TOOL_WRITE_ERROR, "standard output");
    return status;
}

// Whether the environment says that the terminal has colours, and how many.
colours terminal_colours(bool asked)
{
    const char* term = std::getenv("TERM");
    const char* colorterm = std::getenv("COLORTERM");
    const bool rgb = colorterm != nullptr && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
    const bool has = asked || (colorterm != nullptr && *colorterm != '\0') ||
                     (term != nullptr && std::strstr(term, "256color") != nullptr);
    if (!has)
        return colours::none;
    return rgb ? colours::rgb : colours::palette;
}

}  // namespace

int vs_term(arg_set* args)
{
    int width = 0;  // not given
    bool tall = false;
    bool colour = false;
    bool following = false;
    const tool_option options[] = {tool_number("width", MIN_COLUMNS, MAX_COLUMNS, &width), tool_flag("tall", &tall),
                                   tool_flag("colour", &colour), tool_flag("follow", &following)};
    if (!tool_read_options(args, options, "term"))
        return TOOL_USAGE;
    if (args_count(args) != 1) {
        plat_puts(PLAT_STDERR, "term: takes no file name\n");
        return TOOL_USAGE;
    }

    look k{width != 0 ? width : DEFAULT_COLUMNS, tall, colour ? terminal_colours(true) : colours::none};
    int32_t term_columns = 0;
    int32_t term_rows = 0;
    if (host_term_out_size(&term_columns, &term_rows)) {
        if (!colour)
            k.colour = terminal_colours(false);
        if (width == 0 && term_columns > 0) {
            k.columns = term_columns < MIN_COLUMNS ? MIN_COLUMNS : (term_columns > MAX_COLUMNS ? MAX_COLUMNS : term_columns);
            if (following && term_rows > 0)
                k.columns = fit_columns(k.columns, term_rows, tall);
        }
    }
    if (following)
        return follow(k);

    vs_visible v;
    if (!vs_read_screen(&v))
        return TOOL_FAILED;
    plat_puts(PLAT_STDOUT, preview(v, k, "\n", true).c_str());
    return tool_flush_output();
}
