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
#include <string>

#include "dos_out.h"
#include "tool_main.h"
#include "vexascreen.h"

namespace {

constexpr int DEFAULT_COLUMNS = 80;
constexpr int MIN_COLUMNS = 8;
constexpr int MAX_COLUMNS = GR_WIDTH;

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

}  // namespace

int vs_term(arg_set* args)
{
    static const char* const options[] = {"width", "tall", nullptr};
    int columns = DEFAULT_COLUMNS;
    bool tall = false;
    if (!vs_known_options(args, options) ||
        !vs_number_option(args, "width", MIN_COLUMNS, MAX_COLUMNS, &columns) ||
        !vs_flag_option(args, "tall", &tall))
        return TOOL_USAGE;
    if (args_count(args) != 1) {
        plat_puts(PLAT_STDERR, "term: takes no file name\n");
        return TOOL_USAGE;
    }

    vs_visible v;
    if (!vs_read_screen(&v))
        return TOOL_FAILED;
    const int lines = line_count(columns, tall);
    std::string line;
    for (int r = 0; r < lines; ++r) {
        line.clear();
        const int y0 = r * GR_HEIGHT / lines;
        const int y1 = (r + 1) * GR_HEIGHT / lines;
        for (int c = 0; c < columns; ++c) {
            const int x0 = c * GR_WIDTH / columns;
            const int x1 = (c + 1) * GR_WIDTH / columns;
            line += SHADES[cell_level(v, x0, x1, y0, y1)];
        }
        line += '\n';
        plat_puts(PLAT_STDOUT, line.c_str());
    }
    return tool_flush_stdout();
}
