// img2vexa: any PNG or JPEG picture onto a vexa image, resampled, toned and
// dithered to the four levels (picture.h), or mapped onto them colour by
// colour.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "args.h"
#include "dos_out.h"
#include "host_file.h"
#include "img2vexa_options.h"
#include "jpeg_reader.h"
#include "picture.h"
#include "png_bridge.h"
#include "read_limits.h"
#include "tool_files.h"
#include "tool_help.h"
#include "tool_main.h"
#include "tool_options.h"
#include "tool_report.h"
#include "vexa.h"

namespace {

// --help, around the options' lines (the table in img2vexa_options.h).
constexpr const char* HELP_BEFORE =
    "img2vexa makes a vexa image of any PNG or JPEG picture: scaled to the size,\n"
    "turned to grey, and dithered to the four levels (or mapped onto them).\n"
    "\n"
    "usage: img2vexa [options] picture vexa_file\n"
    "  picture      a PNG or a JPEG (known by its content); - is standard input\n"
    "  vexa_file    the vexa image to write; - is standard output\n"
    "\n";

constexpr const char* HELP_AFTER =
    "\n"
    "Greys are mixed in linear light (the sRGB curve), so that a dithered area\n"
    "shows the light of the picture there. Level 0 is white, 3 black.\n";

// The input: its first bytes, looked at to tell PNG from JPEG, then the rest
// as the reader asks.
struct input {
    int fd = -1;
    uint8_t head[8] = {};
    int32_t head_n = 0;
    int32_t head_at = 0;

    int32_t read(uint8_t* buf, int32_t n)
    {
        int32_t done = 0;
        while (head_at < head_n && done < n)
            buf[done++] = head[head_at++];
        if (done == n)
            return done;
        const int32_t got = host_read(fd, buf + done, n - done);
        if (got < 0)
            return -1;
        return done + got;
    }
};

bool is_png(const input& in)
{
    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return in.head_n == 8 && std::memcmp(in.head, SIGNATURE, 8) == 0;
}

bool is_jpeg(const input& in) { return in.head_n >= 3 && in.head[0] == 0xFF && in.head[1] == 0xD8 && in.head[2] == 0xFF; }

// The picture core's words for a PNG's stored samples.
picture_stored_format stored_format(const png_rows_format& f)
{
    picture_stored_format out;
    switch (f.colour) {
    case png_rows_colour::grey: out.colour = picture_colour::grey; break;
    case png_rows_colour::grey_alpha: out.colour = picture_colour::grey_alpha; break;
    case png_rows_colour::rgb: out.colour = picture_colour::rgb; break;
    case png_rows_colour::rgba: out.colour = picture_colour::rgba; break;
    case png_rows_colour::palette: out.colour = picture_colour::palette; break;
    }
    out.depth = f.depth;
    std::memcpy(out.palette, f.palette, sizeof out.palette);
    out.keyed = f.keyed;
    std::memcpy(out.key, f.key, sizeof out.key);
    return out;
}

// Reads the picture into img.  False after one line naming the file: the
// refusal to open it (said by tool_open_read), or the reader's result, or
// this program's own, through the reporter.
bool convert(const picture_options& opt, const char* path, const char* name, vexa_image* img)
{
    input in;
    in.fd = tool_open_read(path);  // a refusal is said there
    if (in.fd < 0)
        return false;
    errno = 0;
    in.head_n = host_read(in.fd, in.head, sizeof in.head);
    const int read_err = errno;
    read_result why;
    std::optional<picture_run> run;
    // The size is known: refused when too large, otherwise the run made.
    const auto start = [&](uint32_t width, uint32_t height, bool may_reduce) {
        if (width == 0 || height == 0) {
            why = read_failed(read_status::no_pixels, name);
            return false;
        }
        if (static_cast<uint64_t>(width) * height > READ_MAX_PIXELS) {
            why = read_too_large(name, width, height, (std::to_string(READ_MAX_PIXELS) + " pixels").c_str());
            return false;
        }
        run.emplace(opt, width, height, may_reduce);
        return true;
    };
    const auto row = [&](uint32_t y, const uint16_t* rgba) { run->row(y, rgba); };
    const auto source = [&](uint8_t* buf, int32_t n) { return in.read(buf, n); };

    bool ok = false;
    read_result got;  // the reader's
    if (in.head_n < 0) {
        why = read_failed(read_status::cannot_read, name);
        why.err = read_err;
    } else if (in.head_n == 0) {
        why = read_failed(read_status::empty, name);
    } else if (is_png(in)) {
        png_bridge_rows rows;
        rows.on_size = [&](uint32_t width, uint32_t height) { return start(width, height, false); };
        // Rows in pieces, so that a picture of any width costs a piece's
        // worth of memory here.
        rows.on_pixels = [&](uint32_t y, uint32_t x, uint32_t n, const uint16_t* rgba) { run->pixels(y, x, n, rgba); };
        rows.on_rows = [&](uint32_t y, uint32_t count, const uint16_t* rgba) { run->rows(y, count, rgba); };
        // The picture's greys: its rows as stored, taken straight to light.
        std::size_t row_bytes = 0;
        if (opt.levels == picture_levels::grey) {
            rows.on_format = [&](const png_rows_format& f) {
                row_bytes = f.row_bytes;
                run->stored_format(stored_format(f));
            };
            rows.on_stored = [&](uint32_t y, uint32_t count, const uint8_t* stored) {
                run->stored_rows(y, count, stored, row_bytes);
            };
            // An interlaced picture's passes into the sums as they come:
            // no more memory than a plain one.
            rows.on_spaced = [&](uint32_t y, uint32_t x0, uint32_t dx, uint32_t n, const uint8_t* stored) {
                run->stored_spaced(y, x0, dx, n, stored);
            };
        }
        ok = png_bridge_read_rows(source, name, rows, &got);
    } else if (is_jpeg(in)) {
        jpeg_rows rows;
        rows.on_size = [&](uint32_t width, uint32_t height) { return start(width, height, true) ? run->reduction() : 0; };
        rows.on_row = row;
        ok = jpeg_read_rows(source, name, rows, &got);
    } else {
        why = read_failed(read_status::not_a_picture, name);
    }
    // The reader's result says why, unless start stopped it and said so.
    if (got.status != read_status::ok && got.status != read_status::stopped)
        why = got;
    tool_close(in.fd);
    if (ok && run->finish(img) == picture_status::too_many_colours) {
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
    status = convert(opt, in, tool_file_label(in, true), img) && tool_save_vexa(img, args_param(args, 2)) ? TOOL_DONE
                                                                                                          : TOOL_FAILED;
    args_free(args);
    vexa_free(img);
    return status;
}
