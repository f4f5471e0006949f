// img2vexa: any PNG, JPEG, GIF, WebP, BMP, HEIC or AVIF picture onto a
// vexa image, resampled, toned and dithered to the four levels
// (picture.h), or mapped onto them colour by colour.
#include <cstdint>
#include <optional>
#include <vector>

#include "args.h"
#include "dos_out.h"
#include "host_file.h"
#include "img2vexa_options.h"
#include "img2vexa_sheet.h"
#include "img2vexa_screen.h"
#include "picture.h"
#include "picture_input.h"
#include "tool_files.h"
#include "tool_help.h"
#include "tool_main.h"
#include "tool_options.h"
#include "tool_report.h"
#include "vexa.h"

namespace {

// --help, around the options' lines (the table in img2vexa_options.h).
constexpr const char* HELP_BEFORE =
    "img2vexa makes a vexa image of any PNG, JPEG, GIF, WebP, BMP, HEIC or AVIF\n"
    "picture: scaled to the size, turned to grey, and dithered to the four\n"
    "levels (or mapped onto them).\n"
    "\n"
    "usage: img2vexa [options] picture vexa_file\n"
    "  picture      a PNG, JPEG, GIF, WebP, BMP, HEIC or AVIF (known by its\n"
    "               content); - is standard input\n"
    "  vexa_file    the vexa image to write; - is standard output (with -sheet,\n"
    "               the start of the cells' file names: vexa_file-ROW-COL.vxa;\n"
    "               with -screen, the folder to make)\n"
    "\n";

constexpr const char* HELP_AFTER =
    "\n"
    "Greys are mixed in linear light (the sRGB curve), so that a dithered area\n"
    "shows the light of the picture there. Level 0 is white, 3 black.\n";

// Reads the picture into img, or (-screen: levels non-null) the whole
// screen's levels into *levels.  False after one line naming the file: the
// refusal to open it (said by tool_open_read), or the reader's result, or
// this program's own, through the reporter.
bool convert(const picture_options& opt, const char* path, const char* name, vexa_image* img,
             std::vector<uint8_t>* levels)
{
    const int fd = tool_open_read(path);  // a refusal is said there
    if (fd < 0)
        return false;
    const auto source = [fd](uint8_t* buf, int32_t n) { return host_read(fd, buf, n); };
    std::optional<picture_run> run;
    read_result why;
    bool ok = picture_read_run(source, name, opt, &run, &why);
    tool_close(fd);
    if (ok && (levels != nullptr ? run->finish_levels(levels) : run->finish(img)) == picture_status::too_many_colours) {
        why = read_failed(read_status::too_many_colours, name);
        ok = false;
    }
    if (!ok)
        tool_report(why);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    arg_set* args = tool_parse(tool_start(argc), argv);
    vexa_image* img = vexa_new();
    if (args == nullptr || img == nullptr)
        return tool_out_of_memory();
    const char* prog = args_progname(args);

    picture_options opt;
    img2vexa_given g;
    const std::vector<tool_option> table = img2vexa_options(&opt, &g);
    int status = TOOL_DONE;
    if (tool_help_or_version(args, "img2vexa", tool_help_text(HELP_BEFORE, table, HELP_AFTER).c_str(), &status)) {
        args_free(args);
        vexa_free(img);
        return status;
    }

    // A bad option is a usage error.
    const img2vexa_verdict verdict = img2vexa_read_options(args, prog, table, g, &opt);
    if (verdict.what == img2vexa_verdict::clash)
        plat_printf(PLAT_STDERR, "%s: %s\n", prog, verdict.text);
    if (verdict.what != img2vexa_verdict::ok) {
        // The usage ends the process: what was made is given back first.
        const std::string usage = img2vexa_usage(prog, table) + "\n";
        args_free(args);
        vexa_free(img);
        tool_usage_text(usage.c_str());
    }

    const char* in = args_param(args, 1);
    if (g.sheet_width > 0) {
        status = img2vexa_sheet(opt, g.sheet_width, g.sheet_height, g.keep_empty, in, tool_file_label(in, true),
                                args_param(args, 2));
    } else if (g.screen) {
        std::vector<uint8_t> levels;
        status = convert(opt, in, tool_file_label(in, true), img, &levels) &&
                         img2vexa_write_screen(levels, args_param(args, 2))
                     ? TOOL_DONE
                     : TOOL_FAILED;
    } else {
        status = convert(opt, in, tool_file_label(in, true), img, nullptr) && tool_save_vexa(img, args_param(args, 2))
                     ? TOOL_DONE
                     : TOOL_FAILED;
    }
    args_free(args);
    vexa_free(img);
    return status;
}
