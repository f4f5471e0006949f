// load PICTURE [X Y] [img2vexa's options]: a picture put into the screen
// memory with its top-left pixel at column X, row Y (0 0 unless given), by
// img2vexa's way (picture_input.h and img2vexa's options): a picture no
// larger than the screen at its own size, pixel for pixel; a larger one
// fitted into 640 x 240 (-fit: its own box, no margins; -fill and
// -stretch: the whole screen); or fitted into -size:WxH, any size up to
// 640 x 240, when that is given.  X and Y are read as vexashow reads them;
// the pixels that fall off the visible area are not drawn (where vexashow's
// would wrap into the memory's hidden parts).
#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "coord.h"
#include "dos_out.h"
#include "gr.h"
#include "img2vexa_options.h"
#include "picture.h"
#include "picture_geometry.h"
#include "picture_input.h"
#include "screen_file.h"
#include "tool_files.h"
#include "tool_main.h"
#include "tool_options.h"
#include "tool_report.h"
#include "vexascreen.h"

namespace {

// "WxH", W from 1 to 640 and H from 1 to 240.
bool parse_size(const char* text, int* w, int* h)
{
    if (text == nullptr)
        return false;
    int width = 0, height = 0;
    char x = 0, end = 0;
    if (std::sscanf(text, "%4d%c%4d%c", &width, &x, &height, &end) != 3 || x != 'x' || text[0] < '0' ||
        text[0] > '9')
        return false;
    if (width < 1 || width > PICTURE_MAX_WIDTH || height < 1 || height > PICTURE_MAX_HEIGHT)
        return false;
    *w = width;
    *h = height;
    return true;
}

// The run's size for a picture of width x height: -size's, or its own
// where it fits the screen, or the box -fit gives it in the screen.
void size_for(uint32_t width, uint32_t height, int size_w, int size_h, picture_options* opt)
{
    if (size_w > 0) {
        opt->width = size_w;
        opt->height = size_h;
    } else if (width <= static_cast<uint32_t>(PICTURE_MAX_WIDTH) && height <= static_cast<uint32_t>(PICTURE_MAX_HEIGHT)) {
        opt->width = static_cast<int>(width);
        opt->height = static_cast<int>(height);
    } else {
        opt->width = PICTURE_MAX_WIDTH;
        opt->height = PICTURE_MAX_HEIGHT;
        if (opt->fit == picture_fit::fit) {
            const picture_geometry g =
                picture_place(width, height, PICTURE_MAX_WIDTH, PICTURE_MAX_HEIGHT, opt->fit, opt->tall ? 2 : 1);
            opt->width = g.x.count;
            opt->height = g.y.count;
        }
    }
}

struct load_job {
    const std::vector<uint8_t>* levels;
    int width, height;
    int x, y;
};

void draw(void* ctx)
{
    const auto* job = static_cast<const load_job*>(ctx);
    for (int r = 0; r < job->height; ++r) {
        const int sy = job->y + r;
        if (sy < 0 || sy >= GR_HEIGHT)
            continue;
        const uint8_t* row = job->levels->data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(job->width);
        for (int c = 0; c < job->width; ++c) {
            const int sx = job->x + c;
            if (sx >= 0 && sx < GR_WIDTH)
                gr_pset(static_cast<uint16_t>(sx), static_cast<int16_t>(sy), row[c]);
        }
    }
}

}  // namespace

int vs_load(arg_set* args)
{
    picture_options opt;
    img2vexa_given g;
    std::vector<tool_option> table = img2vexa_options(&opt, &g);
    // -size takes any size up to the screen's; -screen is img2vexa's alone.
    int size_w = 0, size_h = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (std::string(table[i].name) == "size") {
            table[i].takes = "a size WxH from 1x1 to 640x240, as in -size:320x200";
            table[i].read = [&](const char* value) { return parse_size(value, &size_w, &size_h); };
        } else if (std::string(table[i].name) == "screen") {
            table.erase(table.begin() + static_cast<std::ptrdiff_t>(i));
            --i;
        }
    }
    // After "load": the picture, or the picture, a column and a row.
    const img2vexa_verdict verdict = img2vexa_read_options_for(args, "load", table, g, &opt, 1, 1, 3);
    const bool bad_count = verdict.what == img2vexa_verdict::parameters ||
                           (verdict.what == img2vexa_verdict::ok && args_count(args) == 3);
    if (verdict.what == img2vexa_verdict::clash)
        plat_printf(PLAT_STDERR, "load: %s\n", verdict.text);
    if (bad_count)
        plat_puts(PLAT_STDERR, "load: give a picture, and perhaps a column and a row\n");
    if (verdict.what != img2vexa_verdict::ok || bad_count)
        return TOOL_USAGE;
    const int16_t x = args_count(args) == 4 ? tool_coord(args_param(args, 3)) : 0;
    const int16_t y = args_count(args) == 4 ? tool_coord(args_param(args, 4)) : 0;

    // The picture is read whole before the screen is opened, so that a
    // picture refused never creates or changes the screen.
    const char* path = args_param(args, 2);
    const char* name = tool_file_label(path, true);
    const int fd = tool_open_read(path);  // a refusal is said there
    if (fd < 0)
        return TOOL_FAILED;
    const auto source = [fd](uint8_t* buf, int32_t n) { return host_read(fd, buf, n); };
    std::optional<picture_run> run;
    read_result why;
    bool ok = picture_read_run_sized(
        source, name, opt, [&](uint32_t w, uint32_t h, picture_options* o) { size_for(w, h, size_w, size_h, o); }, &run,
        &why);
    tool_close(fd);
    std::vector<uint8_t> levels;
    if (ok && run->finish_levels(&levels) == picture_status::too_many_colours) {
        why = read_failed(read_status::too_many_colours, name);
        ok = false;
    }
    if (!ok) {
        tool_report(why);
        return TOOL_FAILED;
    }

    plat_screen screen;
    if (!plat_screen_open(&screen, 1))
        return TOOL_FAILED;
    int status = TOOL_FAILED;
    {
        const gr_window_scope on(screen.mem());
        load_job job{&levels, run->options().width, run->options().height, x, y};
        if (plat_screen_draw(&screen, draw, &job))
            status = TOOL_DONE;
    }
    plat_screen_close(&screen);
    return status;
}
