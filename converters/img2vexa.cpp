// img2vexa: any PNG or JPEG picture onto a vexa image, resampled, toned and
// dithered to the four levels (picture.h), or mapped onto them colour by
// colour.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "args.h"
#include "dos_out.h"
#include "host_file.h"
#include "jpeg_reader.h"
#include "picture.h"
#include "png_bridge.h"
#include "tool_help.h"
#include "tool_main.h"
#include "tool_options.h"
#include "vexa.h"

namespace {

constexpr const char* USAGE =
    "usage: %s [-size:WxH] [-fit | -fill | -stretch] [-dither:fs|atkinson|ordered|none] [-normalise] [-gamma:G] "
    "[-levels:grey|rank] [-map:C0,C1,C2,C3] [-bg:L] [-r] picture vexa_file\n";

constexpr const char* HELP =
    "img2vexa makes a vexa image of any PNG or JPEG picture: scaled to the size,\n"
    "turned to grey, and dithered to the four levels (or mapped onto them).\n"
    "\n"
    "usage: img2vexa [options] picture vexa_file\n"
    "  picture      a PNG or a JPEG (known by its content); - is standard input\n"
    "  vexa_file    the vexa image to write; - is standard output\n"
    "\n"
    "  -size:WxH    48x48 (the default), 32x32 or 64x24\n"
    "  -fit         the whole picture inside, aspect kept, centred (the default)\n"
    "  -fill        the size covered, aspect kept, the middle cut out\n"
    "  -stretch     both sides scaled to the size\n"
    "  -bg:L        the level of the margins that -fit leaves, 0 to 3 (0: white)\n"
    "  -dither:D    fs (Floyd-Steinberg, the default), atkinson, ordered (8 x 8\n"
    "               Bayer matrix) or none (the nearest level)\n"
    "  -normalise   stretch the darkest to the lightest grey over the whole range\n"
    "               (the outermost 0.5 % of the pixels at each end left out)\n"
    "  -gamma:G     raise each grey to 1/G, G from 0.2 to 5; above 1 lightens\n"
    "  -levels:rank a picture of at most 4 colours: its colours, lightest to\n"
    "               darkest, become levels 0 to 3 (2 colours: 0 and 3)\n"
    "  -levels:grey the picture's greys (the default)\n"
    "  -map:C0,C1,C2,C3  the colours (RRGGBB) that stand for levels 0 to 3: each\n"
    "               pixel takes the level of the nearest\n"
    "  -r           every level reversed, margins included\n"
    "  --help       this text\n"
    "  --version    the version\n"
    "\n"
    "Greys are mixed in linear light (the sRGB curve), so that a dithered area\n"
    "shows the light of the picture there. Level 0 is white, 3 black.\n";

constexpr uint64_t MAX_PIXELS = 1ull << 28;

[[noreturn]] void usage_error(const char* prog, const char* what)
{
    plat_printf(PLAT_STDERR, "%s: %s\n", prog, what);
    tool_usage(USAGE, prog);
}

// A word of the command line that names a file: "-" (which the argument set
// takes for an option of no name), "/" alone (likewise, and a folder), or a
// parameter.
std::vector<const char*> file_names(arg_set* args, int argc, char** argv)
{
    std::vector<const char*> files;
    int16_t next = 1;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (std::strcmp(word, "-") == 0 || std::strcmp(word, "/") == 0) {
            files.push_back(word);
        } else if (next <= args_count(args) && std::strcmp(word, args_param(args, next)) == 0) {
            files.push_back(args_param(args, next));
            ++next;
        }
    }
    return files;
}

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

// One of the names, by its value: its index, or -1.
int choice(const char* value, const char* const* names)
{
    for (int i = 0; value != nullptr && names[i] != nullptr; ++i) {
        if (std::strcmp(value, names[i]) == 0)
            return i;
    }
    return -1;
}

// The options into opt; a bad one is a usage error.
void read_options(arg_set* args, const char* prog, picture_options* opt)
{
    static const char* const known[] = {"size", "fit",    "fill", "stretch", "dither", "normalise",
                                        "gamma", "levels", "map",  "bg",      "r",      "",  nullptr};
    if (!tool_known_options(args, known, prog))
        tool_usage(USAGE, prog);
    // "-" and "/" are file names; any other option of no name is unknown.
    for (int16_t n = 1; n <= args_option_count(args); ++n) {
        const char* option = args_option(args, n);
        if (option[0] != '\0' && args_find_sep(option) == 0) {
            plat_printf(PLAT_STDERR, "%s: unknown option %s\n", prog, option);
            tool_usage(USAGE, prog);
        }
    }

    bool fit = false, fill = false, stretch = false, normalise = false, reverse = false;
    if (!tool_flag_option(args, "fit", &fit, prog) || !tool_flag_option(args, "fill", &fill, prog) ||
        !tool_flag_option(args, "stretch", &stretch, prog) || !tool_flag_option(args, "normalise", &normalise, prog) ||
        !tool_flag_option(args, "r", &reverse, prog) ||
        !tool_number_option(args, "bg", 0, 3, &opt->background, prog))
        tool_usage(USAGE, prog);
    if (fit + fill + stretch > 1)
        usage_error(prog, "-fit, -fill and -stretch exclude each other");
    opt->fit = fill ? picture_fit::fill : stretch ? picture_fit::stretch : picture_fit::fit;
    opt->normalise = normalise;
    opt->reverse = reverse;

    if (args_has_option(args, "size")) {
        static const char* const sizes[] = {"48x48", "32x32", "64x24", nullptr};
        const int s = choice(args_option_value(args, "size"), sizes);
        if (s < 0)
            usage_error(prog, "-size takes 48x48, 32x32 or 64x24");
        opt->width = vexa_size_table[s].width;
        opt->height = vexa_size_table[s].height;
    }
    if (args_has_option(args, "dither")) {
        static const char* const ways[] = {"fs", "atkinson", "ordered", "none", nullptr};
        static const picture_dither dithers[] = {picture_dither::fs, picture_dither::atkinson,
                                                 picture_dither::ordered, picture_dither::none};
        const int d = choice(args_option_value(args, "dither"), ways);
        if (d < 0)
            usage_error(prog, "-dither takes fs, atkinson, ordered or none");
        opt->dither = dithers[d];
    }
    if (args_has_option(args, "gamma") && !parse_gamma(args_option_value(args, "gamma"), &opt->gamma_milli))
        usage_error(prog, "-gamma takes a number from 0.2 to 5, as in -gamma:1.8");
    if (args_has_option(args, "levels")) {
        static const char* const ways[] = {"grey", "rank", nullptr};
        const int l = choice(args_option_value(args, "levels"), ways);
        if (l < 0)
            usage_error(prog, "-levels takes grey or rank");
        opt->levels = l == 0 ? picture_levels::grey : picture_levels::rank;
    }
    if (args_has_option(args, "map")) {
        if (args_has_option(args, "levels"))
            usage_error(prog, "-map and -levels exclude each other");
        if (!parse_map(args_option_value(args, "map"), &opt->map))
            usage_error(prog, "-map takes four colours RRGGBB, as in -map:9bbc0f,8bac0f,306230,0f380f");
        opt->levels = picture_levels::map;
    }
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

// Reads the picture into img.  False after one line naming the file.
bool convert(const picture_options& opt, const char* path, const char* name, vexa_image* img)
{
    input in;
    in.fd = std::strcmp(path, "-") == 0 ? 0 : host_open_read(path);
    if (in.fd < 0) {
        plat_printf(PLAT_STDERR, "cannot open %s\n", name);
        return false;
    }
    in.head_n = host_read(in.fd, in.head, sizeof in.head);
    bool ok = false;
    std::optional<picture_run> run;
    // The size is known: refused when too large, otherwise the run made.
    const auto start = [&](uint32_t width, uint32_t height, bool may_reduce) {
        if (width == 0 || height == 0) {
            plat_printf(PLAT_STDERR, "%s has no pixels\n", name);
            return false;
        }
        if (static_cast<uint64_t>(width) * height > MAX_PIXELS) {
            plat_printf(PLAT_STDERR, "%s is %lu x %lu pixels, more than the 2^28 that img2vexa reads\n", name,
                        static_cast<unsigned long>(width), static_cast<unsigned long>(height));
            return false;
        }
        run.emplace(opt, width, height, may_reduce);
        return true;
    };
    const auto row = [&](uint32_t y, const uint16_t* rgba) { run->row(y, rgba); };
    const auto source = [&](uint8_t* buf, int32_t n) { return in.read(buf, n); };

    if (in.head_n < 0) {
        plat_printf(PLAT_STDERR, "cannot read %s\n", name);
    } else if (in.head_n == 0) {
        plat_printf(PLAT_STDERR, "%s is empty\n", name);
    } else if (is_png(in)) {
        png_bridge_rows rows;
        rows.on_size = [&](uint32_t width, uint32_t height) { return start(width, height, false); };
        rows.on_row = row;
        ok = png_bridge_read_rows(source, name, rows);
    } else if (is_jpeg(in)) {
        jpeg_rows rows;
        rows.on_size = [&](uint32_t width, uint32_t height) { return start(width, height, true) ? run->reduction() : 0; };
        rows.on_row = row;
        ok = jpeg_read_rows(source, name, rows);
    } else {
        plat_printf(PLAT_STDERR, "%s is neither a PNG nor a JPEG\n", name);
    }
    if (in.fd != 0)
        host_close(in.fd);
    if (!ok)
        return false;
    if (run->finish(img) == picture_status::too_many_colours) {
        plat_printf(PLAT_STDERR, "%s has more than 4 colours, the most that -levels:rank takes\n", name);
        return false;
    }
    return true;
}

bool write_out(vexa_image* img, const char* path)
{
    if (std::strcmp(path, "-") != 0)
        return vexa_save(img, path) != 0;
    if (host_write(HOST_STDOUT, img->pixels, img->size) != img->size) {
        plat_puts(PLAT_STDERR, "write error standard output\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const int16_t words = tool_start(argc);
    arg_set* args = args_parse(words, argv);
    vexa_image* img = vexa_new();
    if (args == nullptr || img == nullptr)
        return tool_out_of_memory();
    const char* prog = args_progname(args);

    int status = TOOL_DONE;
    if (tool_help_or_version(args, "img2vexa", HELP, &status)) {
        args_free(args);
        vexa_free(img);
        return status;
    }

    picture_options opt;
    read_options(args, prog, &opt);
    const std::vector<const char*> files = file_names(args, words, argv);
    if (files.size() != 2)
        tool_usage(USAGE, prog);

    const char* in = files[0];
    const char* in_name = std::strcmp(in, "-") == 0 ? "standard input" : in;
    status = convert(opt, in, in_name, img) && write_out(img, files[1]) ? TOOL_DONE : TOOL_FAILED;
    args_free(args);
    vexa_free(img);
    return status;
}
