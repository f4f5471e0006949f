// img2vexa: any PNG or JPEG picture onto a vexa image, resampled, toned and
// dithered to the four levels (picture.h), or mapped onto them colour by
// colour.
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "args.h"
#include "dos_out.h"
#include "host_file.h"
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

// --help, around the options' lines (the table in options() below).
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

// The parameters, after the options in the usage line.
constexpr const char* PARAMS = "picture vexa_file";

// The columns of a help line, which an entry made from words is wrapped to,
// and where an entry's text begins.
constexpr std::size_t HELP_WIDTH = 78;
constexpr std::size_t HELP_TEXT_COLUMN = 15;

// The words of -dither, each onto the picture core's mode: a new mode is
// one more row here (and its line in the man page).
struct dither_word {
    const char* word;
    picture_dither mode;
    const char* note;  // said after it in --help, or null
};

constexpr dither_word DITHERS[] = {
    {"fs", picture_dither::fs, "Floyd-Steinberg, the default"},
    {"atkinson", picture_dither::atkinson, nullptr},
    {"ordered", picture_dither::ordered, "8 x 8 Bayer matrix"},
    {"none", picture_dither::none, "the nearest level"},
};

// The words of -levels, each onto the picture core's kind of levels.
struct levels_word {
    const char* word;
    picture_levels levels;
};

constexpr levels_word LEVELS[] = {
    {"grey", picture_levels::grey},
    {"rank", picture_levels::rank},
};

// What the options give before they are put into the picture options: the
// flags that exclude each other, the size's row (null when not given), and
// the choices as an index into their words (-1 when not given).
struct given {
    bool fit = false, fill = false, stretch = false, normalise = false, reverse = false, map = false;
    const vexa_size_row* size = nullptr;
    int dither = -1;
    int levels = -1;
};

// A decimal number from 0.2 to 5 with at most three decimals, as thousandths.
bool parse_gamma(const char* text, int* milli)
{
    if (text == nullptr || *text == '\0')
        return false;
    long whole = 0, frac = 0;
    int decimals = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        whole = whole * 10 + (*p - '0');
        if (whole > 5)
            return false;
    }
    const bool had_whole = p != text;
    if (*p == '.') {
        ++p;
        for (; *p >= '0' && *p <= '9'; ++p) {
            if (++decimals > 3)
                return false;
            frac = frac * 10 + (*p - '0');
        }
    }
    if (*p != '\0' || (!had_whole && decimals == 0))
        return false;
    for (int d = decimals; d < 3; ++d)
        frac *= 10;
    const long value = whole * 1000 + frac;
    if (value < 200 || value > 5000)
        return false;
    *milli = static_cast<int>(value);
    return true;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Four colours RRGGBB (each perhaps after a #), separated by commas.
bool parse_map(const char* text, std::array<uint32_t, 4>* map)
{
    if (text == nullptr)
        return false;
    const char* p = text;
    for (int l = 0; l < 4; ++l) {
        if (l > 0 && *p++ != ',')
            return false;
        if (*p == '#')
            ++p;
        uint32_t rgb = 0;
        for (int k = 0; k < 6; ++k) {
            const int d = hex_digit(p[k]);
            if (d < 0)
                return false;
            rgb = rgb << 4 | static_cast<uint32_t>(d);
        }
        p += 6;
        (*map)[static_cast<std::size_t>(l)] = rgb;
    }
    return *p == '\0';
}

// The options, in the order --help lists them: each reads its value into
// opt or g.  The usage line puts -bg and -r last; the flags are checked
// first, then -bg, then the rest (which decides which of two bad options
// is named).
std::vector<tool_option> options(picture_options* opt, given* g)
{
    std::vector<std::string> sizes = tool_size_words();
    std::vector<std::string> size_notes = sizes;
    const picture_options defaults;
    const vexa_size_row* default_size = vexa_size_of(defaults.width, defaults.height);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (&vexa_size_table[i] == default_size)
            size_notes[i] += " (the default)";
    }
    std::vector<std::string> dithers, dither_notes;
    for (const dither_word& d : DITHERS) {
        dithers.emplace_back(d.word);
        dither_notes.push_back(d.note != nullptr ? std::string(d.word) + " (" + d.note + ")" : d.word);
    }
    std::vector<std::string> levels;
    for (const levels_word& l : LEVELS)
        levels.emplace_back(l.word);
    const auto entry = [](const char* head, const std::string& text) {
        return tool_help_column(std::string("  ") + head, HELP_TEXT_COLUMN,
                                tool_wrap(text, HELP_WIDTH - HELP_TEXT_COLUMN));
    };

    const std::string size_takes = tool_word_list(sizes);
    const std::string size_help = entry("-size:WxH", tool_word_list(size_notes));
    const std::string dither_usage = "[-dither:" + tool_word_join(dithers, "|") + "]";
    const std::string dither_help = entry("-dither:D", tool_word_list(dither_notes));
    const std::string levels_usage = "[-levels:" + tool_word_join(levels, "|") + "]";
    return {
        tool_option{"size", size_takes,
                    [g](const char* value) {
                        g->size = value != nullptr ? vexa_size_named(value) : nullptr;
                        return g->size != nullptr;
                    },
                    "[-size:WxH]", size_help}
            .checked_at(2),
        tool_flag("fit", &g->fit, "[-fit | -fill | -stretch]",
                  "  -fit         the whole picture inside, aspect kept, centred (the default)\n"),
        tool_flag("fill", &g->fill, "", "  -fill        the size covered, aspect kept, the middle cut out\n"),
        tool_flag("stretch", &g->stretch, "", "  -stretch     both sides scaled to the size\n"),
        tool_number("bg", 0, 3, &opt->background, "[-bg:L]",
                    "  -bg:L        the level of the margins that -fit leaves, 0 to 3 (0: white)\n")
            .shown_at(1)
            .checked_at(1),
        tool_choice("dither", dithers, &g->dither, dither_usage, dither_help).checked_at(2),
        tool_flag("normalise", &g->normalise, "[-normalise]",
                  "  -normalise   stretch the darkest to the lightest grey over the whole range\n"
                  "               (the outermost 0.5 % of the pixels at each end left out)\n"),
        tool_option{"gamma", "a number from 0.2 to 5, as in -gamma:1.8",
                    [opt](const char* value) { return parse_gamma(value, &opt->gamma_milli); }, "[-gamma:G]",
                    "  -gamma:G     raise each grey to 1/G, G from 0.2 to 5; above 1 lightens\n"}
            .checked_at(2),
        tool_choice("levels", levels, &g->levels, levels_usage,
                    "  -levels:rank a picture of at most 4 colours: its colours, lightest to\n"
                    "               darkest, become levels 0 to 3 (2 colours: 0 and 3)\n"
                    "  -levels:grey the picture's greys (the default)\n")
            .checked_at(2),
        tool_option{"map", "four colours RRGGBB, as in -map:9bbc0f,8bac0f,306230,0f380f",
                    [opt, g](const char* value) {
                        g->map = true;
                        return parse_map(value, &opt->map);
                    },
                    "[-map:C0,C1,C2,C3]",
                    "  -map:C0,C1,C2,C3  the colours (RRGGBB) that stand for levels 0 to 3: each\n"
                    "               pixel takes the level of the nearest\n"}
            .checked_at(2),
        tool_flag("r", &g->reverse, "[-r]", "  -r           every level reversed, margins included\n").shown_at(1),
    };
}

// The usage line of the program called prog.
std::string usage_of(const char* prog, std::span<const tool_option> table)
{
    return std::string("usage: ") + prog + " " + tool_usage_parts(table) + " " + PARAMS + "\n";
}

// What the options gave, into opt; a bad one is a usage error.  Of an
// option given more than once, each is checked and the last one counts.
void read_options(arg_set* args, const char* prog, std::span<const tool_option> table, const given& g,
                  picture_options* opt)
{
    const auto usage_error = [&](const char* what) {
        plat_printf(PLAT_STDERR, "%s: %s\n", prog, what);
        tool_usage_text(usage_of(prog, table).c_str());
    };
    if (!tool_read_options(args, table, prog))
        tool_usage_text(usage_of(prog, table).c_str());
    if (g.fit + g.fill + g.stretch > 1)
        usage_error("-fit, -fill and -stretch exclude each other");
    if (g.map && g.levels >= 0)
        usage_error("-map and -levels exclude each other");

    opt->fit = g.fill ? picture_fit::fill : g.stretch ? picture_fit::stretch : picture_fit::fit;
    opt->normalise = g.normalise;
    opt->reverse = g.reverse;
    if (g.size != nullptr) {
        opt->width = g.size->width;
        opt->height = g.size->height;
    }
    if (g.dither >= 0)
        opt->dither = DITHERS[g.dither].mode;
    if (g.levels >= 0)
        opt->levels = LEVELS[g.levels].levels;
    if (g.map)
        opt->levels = picture_levels::map;
}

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
    given g;
    const std::vector<tool_option> table = options(&opt, &g);
    int status = TOOL_DONE;
    if (tool_help_or_version(args, "img2vexa", tool_help_text(HELP_BEFORE, table, HELP_AFTER).c_str(), &status)) {
        args_free(args);
        vexa_free(img);
        return status;
    }

    read_options(args, prog, table, g, &opt);
    if (args_count(args) != 2)
        tool_usage_text(usage_of(prog, table).c_str());

    const char* in = args_param(args, 1);
    status = convert(opt, in, tool_file_label(in, true), img) && tool_save_vexa(img, args_param(args, 2)) ? TOOL_DONE
                                                                                                          : TOOL_FAILED;
    args_free(args);
    vexa_free(img);
    return status;
}
