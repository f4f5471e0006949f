// img2vexa's options (converters/img2vexa.cpp): the same table, less the
// lines of --help, and the same checks after it.
#include "core_options.h"

#include <array>
#include <cstdint>
#include <vector>

#include "args.h"
#include "core_capture.h"
#include "tool_files.h"
#include "tool_options.h"
#include "vexa.h"

namespace {

constexpr const char* PROG = "img2vexa";
constexpr const char* PARAMS = "picture vexa_file";

struct dither_word {
    const char* word;
    picture_dither mode;
};

constexpr dither_word DITHERS[] = {
    {"fs", picture_dither::fs},
    {"atkinson", picture_dither::atkinson},
    {"ordered", picture_dither::ordered},
    {"none", picture_dither::none},
};

struct levels_word {
    const char* word;
    picture_levels levels;
};

constexpr levels_word LEVELS[] = {
    {"grey", picture_levels::grey},
    {"rank", picture_levels::rank},
};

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

// The table, in img2vexa's order, with its usage parts and ranks.
std::vector<tool_option> options(picture_options* opt, given* g)
{
    std::vector<std::string> dithers;
    for (const dither_word& d : DITHERS)
        dithers.emplace_back(d.word);
    std::vector<std::string> levels;
    for (const levels_word& l : LEVELS)
        levels.emplace_back(l.word);
    const std::string dither_usage = "[-dither:" + tool_word_join(dithers, "|") + "]";
    const std::string levels_usage = "[-levels:" + tool_word_join(levels, "|") + "]";
    return {
        tool_option{"size", tool_word_list(tool_size_words()),
                    [g](const char* value) {
                        g->size = value != nullptr ? vexa_size_named(value) : nullptr;
                        return g->size != nullptr;
                    },
                    "[-size:WxH]"}
            .checked_at(2),
        tool_flag("fit", &g->fit, "[-fit | -fill | -stretch]"),
        tool_flag("fill", &g->fill, ""),
        tool_flag("stretch", &g->stretch, ""),
        tool_number("bg", 0, 3, &opt->background, "[-bg:L]").shown_at(1).checked_at(1),
        tool_choice("dither", dithers, &g->dither, dither_usage).checked_at(2),
        tool_flag("normalise", &g->normalise, "[-normalise]"),
        tool_option{"gamma", "a number from 0.2 to 5, as in -gamma:1.8",
                    [opt](const char* value) { return parse_gamma(value, &opt->gamma_milli); }, "[-gamma:G]"}
            .checked_at(2),
        tool_choice("levels", levels, &g->levels, levels_usage).checked_at(2),
        tool_option{"map", "four colours RRGGBB, as in -map:9bbc0f,8bac0f,306230,0f380f",
                    [opt, g](const char* value) {
                        g->map = true;
                        return parse_map(value, &opt->map);
                    },
                    "[-map:C0,C1,C2,C3]"}
            .checked_at(2),
        tool_flag("r", &g->reverse, "[-r]").shown_at(1),
    };
}

std::string usage_line(std::span<const tool_option> table)
{
    return std::string("usage: ") + PROG + " " + tool_usage_parts(table) + " " + PARAMS;
}

}  // namespace

bool core_read_img2vexa_words(const char* const* words, int count, picture_options* opt, std::string* message)
{
    // The command line img2vexa would have: the words between its name
    // and the two files.
    std::vector<const char*> argv{PROG};
    argv.insert(argv.end(), words, words + count);
    argv.push_back("picture");
    argv.push_back("vexa_file");
    if (argv.size() > static_cast<std::size_t>(INT16_MAX)) {
        *message = "too many arguments";
        return false;
    }
    arg_set* args = tool_parse(static_cast<int16_t>(argv.size()), argv.data());
    if (args == nullptr) {
        *message = "out of memory";
        return false;
    }
    given g;
    const std::vector<tool_option> table = options(opt, &g);
    core_capture_begin();
    bool ok = true;
    if (!tool_read_options(args, table, PROG)) {
        *message = core_capture_error_line();
        ok = false;
    } else if (g.fit + g.fill + g.stretch > 1) {
        *message = std::string(PROG) + ": -fit, -fill and -stretch exclude each other";
        ok = false;
    } else if (g.map && g.levels >= 0) {
        *message = std::string(PROG) + ": -map and -levels exclude each other";
        ok = false;
    } else if (args_count(args) != 2) {
        *message = usage_line(table);
        ok = false;
    }
    args_free(args);
    if (!ok)
        return false;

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
    return true;
}
