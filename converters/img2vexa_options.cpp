// img2vexa's option table and the checks after it (img2vexa_options.h).
#include "img2vexa_options.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "img2vexa_palette.h"
#include "tool_files.h"
#include "tool_help.h"

namespace {

// The columns of a help line, which an entry made from words is wrapped to,
// and where an entry's text begins.
constexpr std::size_t HELP_WIDTH = 78;
// Text made by entry() is wrapped to 78 - 15 = 63 columns. The entries written by hand below
// indent their continuation lines by the same 15 spaces, so a change here has to be made in them
// too.
constexpr std::size_t HELP_TEXT_COLUMN = 15;

// The words of -dither, each onto the picture core's mode: a new mode is
// one more row here (and its line in the man page).
struct dither_word {
    const char* word;
    picture_dither mode;
    const char* note;  // said after it in --help, or null
};

// The order matters only within this table: the option stores the index of the word it was given,
// and img2vexa_read_options_for looks that index up here again. The words offered, the help and
// the modes all come from these rows, so they stay in step.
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

// Looked up by index as DITHERS is. The third kind, picture_levels::map, has no word here because
// -map sets it.
constexpr levels_word LEVELS[] = {
    {"grey", picture_levels::grey},
    {"rank", picture_levels::rank},
};

// A decimal number from 0.2 to 5 with at most three decimals, as thousandths.
bool parse_gamma(const char* text, int* milli)
{
    // *milli is written only on success, so a refused value leaves the gamma as it was.
    if (text == nullptr || *text == '\0')
        return false;
    long whole = 0, frac = 0;
    int decimals = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        whole = whole * 10 + (*p - '0');
        // Refusing inside the loop also keeps a long run of digits from overflowing: whole is at
        // most 5 before each step, so it never passes 59.
        if (whole > 5)
            return false;
    }
    // Digits may be missing on one side of the point but not on both: ".5" and "2." are taken, "."
    // is refused.
    const bool had_whole = p != text;
    if (*p == '.') {
        ++p;
        for (; *p >= '0' && *p <= '9'; ++p) {
            // A fourth decimal is refused even when it is 0, rather than rounded or dropped.
            if (++decimals > 3)
                return false;
            frac = frac * 10 + (*p - '0');
        }
    }
    if (*p != '\0' || (!had_whole && decimals == 0))
        return false;
    // Pads the decimals to thousandths: "1.8" has frac 8 and one decimal, so 8 becomes 800 and the
    // value 1800; "1.05" has frac 5 and two decimals, so 50 and 1050.
    for (int d = decimals; d < 3; ++d)
        frac *= 10;
    const long value = whole * 1000 + frac;
    // The exact range check: the test on whole lets 5.001 through, which is 5001 here and refused,
    // as is 0.199 at 199.
    if (value < 200 || value > 5000)
        return false;
    *milli = static_cast<int>(value);
    return true;
}

// Four colours RRGGBB (each perhaps after a #), separated by commas.
bool parse_map(const char* text, std::array<uint32_t, 4>* map)
{
    if (text == nullptr)
        return false;
    const char* p = text;
    for (int l = 0; l < 4; ++l) {
        // The comma is required between colours and stepped over by the same test; none may stand
        // before the first.
        if (l > 0 && *p++ != ',')
            return false;
        if (*p == '#')
            ++p;
        uint32_t rgb = 0;
        for (int k = 0; k < 6; ++k) {
            // The digits are read one at a time and the first that is no hex digit ends the parse,
            // so a text that stops short must give a negative value at its terminating NUL for
            // nothing past it to be read.
            const int d = img2vexa_hex_value(p[k]);
            if (d < 0)
                return false;
            // The first digit ends up highest: 9bbc0f becomes 0x9bbc0f, red in the top byte of the
            // three. Each colour is stored as soon as it is whole, so a text refused at its third
            // colour has already replaced the first two.
            rgb = rgb << 4 | static_cast<uint32_t>(d);
        }
        p += 6;
        (*map)[static_cast<std::size_t>(l)] = rgb;
    }
    // Anything after the fourth colour, a fifth one included, refuses the whole value.
    return *p == '\0';
}

// -sheet's value: W "x" H, the cells of a sheet, each a vexa size at a
// scale of 1 to IMG2VEXA_SHEET_MAX_SCALE.
bool parse_sheet(const char* text, int* width, int* height)
{
    if (text == nullptr)
        return false;
    const char* x = std::strchr(text, 'x');
    if (x == nullptr)
        return false;
    // Copied out because the number parser takes a terminated string; the height needs no copy, as
    // it runs to the end of the text.
    const std::string w(text, x);
    int cw = 0, ch = 0;
    if (args_parse_number(w.c_str(), 1, INT16_MAX, &cw) == 0 || args_parse_number(x + 1, 1, INT16_MAX, &ch) == 0)
        return false;
    // One fitting row of the table is enough here. Whether the cell also suits -size is checked in
    // img2vexa_read_options_for, once both options are known whatever their order on the line.
    for (const vexa_size_row& row : vexa_size_table) {
        if (img2vexa_sheet_scale(cw, ch, row) > 0) {
            *width = cw;
            *height = ch;
            return true;
        }
    }
    return false;
}

}  // namespace

// The whole factor by which a cell is larger than a vexa size, the same on both sides, or 0 where
// there is none. A 96 x 96 cell gives 2 for 48x48, 3 for 32x32 and 0 for 64x24, since 96 is no
// multiple of 64; 128 x 24 against 64x24 gives 0 as well, its sides being at 2 and 1.
int img2vexa_sheet_scale(int width, int height, const vexa_size_row& size)
{
    if (width % size.width != 0 || height % size.height != 0)
        return 0;
    const int scale = width / size.width;
    return height / size.height == scale && scale <= IMG2VEXA_SHEET_MAX_SCALE ? scale : 0;
}

// Builds the table whose entries write into *opt and *g as the options are read. The entries keep
// the two pointers, so both objects must stay in place for as long as the table is used. Values
// that stand by themselves (-bg, -gamma, -alpha, -tall, the colours of -map) go straight into
// *opt; those that have to be checked against each other, or turned from an index into a mode,
// wait in *g.
std::vector<tool_option> img2vexa_options(picture_options* opt, img2vexa_given* g)
{
    std::vector<std::string> sizes = tool_size_words();
    std::vector<std::string> size_notes = sizes;
    const picture_options defaults;
    // The default is taken from a fresh picture_options, so the help follows a change of it
    // without an edit here.
    const vexa_size_row* default_size = vexa_size_of(defaults.width, defaults.height);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // The words and vexa_size_table are walked with one index, so tool_size_words has to give
        // them in the table's order.
        if (&vexa_size_table[i] == default_size)
            size_notes[i] += " (the default)";
    }
    std::vector<std::string> dithers, dither_notes;
    for (const dither_word& d : DITHERS) {
        dithers.emplace_back(d.word);
        // Gives "fs (Floyd-Steinberg, the default)" for a row with a note and the bare "atkinson"
        // for one without.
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
    // Comes out as [-dither:fs|atkinson|ordered|none].
    const std::string dither_usage = "[-dither:" + tool_word_join(dithers, "|") + "]";
    const std::string dither_help = entry("-dither:D", tool_word_list(dither_notes));
    const std::string levels_usage = "[-levels:" + tool_word_join(levels, "|") + "]";
    return {
        tool_option{"size", size_takes,
                    [g](const char* value) {
                        // A null size afterwards means that -size was not given, which the later
                        // checks rely on.
                        g->size = value != nullptr ? vexa_size_named(value) : nullptr;
                        return g->size != nullptr;
                    },
                    "[-size:WxH]", size_help}
            .checked_at(2),
        tool_flag("fit", &g->fit, "[-fit | -fill | -stretch]",
                  "  -fit         the whole picture inside, aspect kept, centred (the default)\n"),
        tool_flag("fill", &g->fill, "", "  -fill        the size covered, aspect kept, the middle cut out\n"),
        tool_flag("stretch", &g->stretch, "", "  -stretch     both sides scaled to the size\n"),
        tool_choice("orient", {"auto", "none"}, &g->orient, "[-orient:auto|none]",
                    "  -orient:auto the picture turned as its EXIF says, as a phone's photo is\n"
                    "               shown, before it is fitted (the default)\n"
                    "  -orient:none its rows as the file stores them\n")
            .checked_at(2),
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
        tool_option{"map", "four colours RRGGBB, as in -map:9bbc0f,8bac0f,306230,0f380f, or @FILE",
                    [opt, g](const char* value) {
                        // Noted apart from the colours, because opt->map alone does not tell
                        // whether -map was given.
                        g->map = true;
                        // @FILE: a palette file's four colours, read now; a
                        // file refused is said once the table is read (the
                        // first such, as every occurrence is checked).
                        if (value != nullptr && value[0] == '@' && value[1] != '\0') {
                            std::string why;
                            // The file is read before the test for an earlier refusal, so each
                            // occurrence is checked while the first reason is the one kept.
                            if (!img2vexa_read_palette(value + 1, &opt->map, &why) && g->map_file_refused.empty())
                                g->map_file_refused = why;
                            // True even for a refused file: its own reason is then given as a
                            // clash, instead of the general line on what -map takes.
                            return true;
                        }
                        return parse_map(value, &opt->map);
                    },
                    "[-map:C0,C1,C2,C3]",
                    "  -map:C0,C1,C2,C3  the colours (RRGGBB) that stand for levels 0 to 3: each\n"
                    "               pixel takes the level of the nearest\n"
                    "  -map:@FILE   the four colours from a palette file: GIMP (.gpl), JASC\n"
                    "               (.pal) or lines of RRGGBB, known by its first line\n"}
            .checked_at(2),
        tool_number("frame", 1, 1000000, &g->frame, "[-frame:N]",
                    "  -frame:N     which frame of an animated GIF or WebP, from 1 (the default)\n")
            .checked_at(2),
        tool_number("alpha", 0, 3, &opt->alpha, "[-alpha:L]",
                    "  -alpha:L     lay transparent pixels over level L's grey, 0 to 3 (0: white,\n"
                    "               the default)\n")
            .checked_at(2),
        tool_flag("tall", &opt->tall, "[-tall]",
                  "  -tall        the target's pixels twice as high as wide, as the screen's 4:3\n"
                  "               view shows them: -fit and -fill keep the aspect seen there\n"),
        tool_flag("screen", &g->screen, "[-screen]",
                  "  -screen      the whole screen: the picture fitted to 640 x 240, written\n"
                  "               into the new folder vexa_file as the 100 tiles T00.VXA to\n"
                  "               T99.VXA (row by row, 64 x 24 each) and SHOW.BAT, which draws\n"
                  "               them with vexashow; not with -size\n"),
        tool_flag("r", &g->reverse, "[-r]", "  -r           every level reversed, margins included\n").shown_at(1),
        tool_option{"sheet", "a cell of 48x48, 32x32 or 64x24 pixels or a whole multiple of one up to 8 times, as in -sheet:96x96",
                    [g](const char* value) { return parse_sheet(value, &g->sheet_width, &g->sheet_height); },
                    "[-sheet:WxH]",
                    "  -sheet:WxH   cut the picture into cells of W x H pixels, one vexa file each,\n"
                    "               vexa_file-ROW-COL.vxa: a vexa size or a whole multiple of it\n"
                    "               (96x96 is 48x48 at 2; -size:32x32 makes it 32x32 at 3)\n"}
            .shown_at(2),
        tool_flag("keep-empty", &g->keep_empty, "[-keep-empty]",
                  "  -keep-empty  with -sheet, write the cells that are all level 0 too\n")
            .shown_at(2),
    };
}

// The text has no newline at its end; main adds one.
std::string img2vexa_usage(const char* prog, std::span<const tool_option> table)
{
    return std::string("usage: ") + prog + " " + tool_usage_parts(table) + " " + IMG2VEXA_PARAMS;
}

// The program's own case: no parameters before the picture, and exactly two, the picture and
// vexa_file.
img2vexa_verdict img2vexa_read_options(arg_set* args, const char* prog, std::span<const tool_option> table,
                                       const img2vexa_given& g, picture_options* opt)
{
    return img2vexa_read_options_for(args, prog, table, g, opt, 0, 2, 2);
}

// Reads the options, checks them against each other and the parameters, and only then settles
// *opt. The table must have been built over this same g and *opt: g is const here, yet it is
// filled through the table during the first call. first_params is the number of parameters before
// the picture, so vexa_file is parameter first_params + 2.
img2vexa_verdict img2vexa_read_options_for(arg_set* args, const char* prog, std::span<const tool_option> table,
                                           const img2vexa_given& g, picture_options* opt, int first_params,
                                           int min_params, int max_params)
{
    if (!tool_read_options(args, table, prog))
        return {img2vexa_verdict::bad_option};
    if (g.fit + g.fill + g.stretch > 1)
        return {img2vexa_verdict::clash, "-fit, -fill and -stretch exclude each other"};
    if (g.map && g.levels >= 0)
        return {img2vexa_verdict::clash, "-map and -levels exclude each other"};
    // A width of 0 stands for no -sheet, as parse_sheet accepts nothing below 1.
    if (g.keep_empty && g.sheet_width == 0)
        return {img2vexa_verdict::clash, "-keep-empty goes with -sheet"};
    if (g.screen && g.sheet_width > 0)
        return {img2vexa_verdict::clash, "-sheet and -screen exclude each other"};
    if (g.screen && g.size != nullptr)
        return {img2vexa_verdict::clash, "-size and -screen exclude each other"};
    // The verdict's text points into g, so g must outlive the verdict.
    if (!g.map_file_refused.empty())
        return {img2vexa_verdict::clash, g.map_file_refused.c_str()};
    const vexa_size_row* sheet_size = nullptr;
    if (g.sheet_width > 0) {
        // The cell's vexa size: -size's, else the one at the smallest scale.
        for (const vexa_size_row& row : vexa_size_table) {
            const int scale = img2vexa_sheet_scale(g.sheet_width, g.sheet_height, row);
            // For 96 x 96 without -size, 48x48 at 2 wins over 32x32 at 3; with -size:32x32 that
            // row alone is considered. Sizes are compared by address, so g.size has to point into
            // vexa_size_table.
            if ((g.size == nullptr || g.size == &row) && scale > 0 &&
                (sheet_size == nullptr || scale < img2vexa_sheet_scale(g.sheet_width, g.sheet_height, *sheet_size)))
                sheet_size = &row;
        }
        // Reached only with -size, as in -sheet:96x96 -size:64x24: parse_sheet has already made
        // sure that some row fits the cell.
        if (sheet_size == nullptr)
            return {img2vexa_verdict::clash, "-sheet's cells are not -size's nor a whole multiple of it up to 8 times"};
    }
    const int params = args_count(args) - first_params;
    // Counted before vexa_file is looked at below.
    if (params < min_params || params > max_params)
        return {img2vexa_verdict::parameters};
    if (sheet_size != nullptr && tool_is_standard(args_param(args, first_params + 2)))
        return {img2vexa_verdict::clash, "-sheet writes files vexa_file-ROW-COL.vxa: vexa_file cannot be -"};
    if (g.screen && tool_is_standard(args_param(args, first_params + 2)))
        return {img2vexa_verdict::clash, "-screen makes a folder, not standard output"};

    // With neither -fill nor -stretch the result is fit, so -fit itself changes nothing but the
    // check for a clash.
    opt->fit = g.fill ? picture_fit::fill : g.stretch ? picture_fit::stretch : picture_fit::fit;
    opt->normalise = g.normalise;
    opt->reverse = g.reverse;
    opt->frame = static_cast<uint32_t>(g.frame);
    // Without -size, -screen or -sheet the width and height already in *opt stand.
    if (g.size != nullptr) {
        opt->width = g.size->width;
        opt->height = g.size->height;
    }
    if (g.screen) {
        opt->width = PICTURE_MAX_WIDTH;
        opt->height = PICTURE_MAX_HEIGHT;
    }
    // A negative index means the option was not given, and the mode in *opt is kept.
    if (g.dither >= 0)
        opt->dither = DITHERS[g.dither].mode;
    if (g.levels >= 0)
        opt->levels = LEVELS[g.levels].levels;
    if (g.map)
        opt->levels = picture_levels::map;
    // The size is that of the vexa image, not of the cell: -sheet:96x96 sets 48 x 48 here, and
    // main hands the cell's own size to img2vexa_sheet. Where -size was given too, it is the same
    // row.
    if (sheet_size != nullptr) {
        opt->width = sheet_size->width;
        opt->height = sheet_size->height;
    }
    // The index follows the words of -orient, auto then none. 1 is the EXIF orientation of a
    // picture whose rows are shown as stored, so none overrides whatever the file says.
    if (g.orient >= 0)
        opt->orientation = g.orient == 0 ? 0 : 1;  // 0: as the picture's EXIF says
    return {};
}
