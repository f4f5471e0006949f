// img2vexa's command line: its option table (with the lines of --help), the
// checks after it, and what the words give as the picture core's options.
// img2vexa's entry point reads its words through it, and so does the
// studio's core module (web/core), which takes img2vexa's words and says
// img2vexa's lines for bad ones; a library apart from the program, so that
// the module links it without a program's entry point.
//
//     picture_options opt;
//     img2vexa_given g;
//     const std::vector<tool_option> table = img2vexa_options(&opt, &g);
//     switch (img2vexa_read_options(args, prog, table, g, &opt).what) ...
//
// The table reads each value into opt or g, so both outlive it.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "args.h"
#include "picture.h"
#include "tool_options.h"
#include "vexa.h"

// The parameters, after the options in the usage line.
constexpr const char* IMG2VEXA_PARAMS = "picture vexa_file";

// What the options give before they are put into the picture options: the
// flags that exclude each other, the size's row (null when not given), and
// the choices as an index into their words (-1 when not given).
struct img2vexa_given {
    bool fit = false, fill = false, stretch = false, normalise = false, reverse = false, map = false;
    // -map:@FILE: why the file's colours were refused (empty when they
    // were not), said as a usage error once the table is read.
    std::string map_file_refused;
    // -screen: the second parameter a folder for the whole screen's tiles
    // (img2vexa_screen.h), the target 640 x 240.
    bool screen = false;
    const vexa_size_row* size = nullptr;
    int dither = -1;
    int levels = -1;
    // -sheet:WxH, the cells' size in the picture's pixels (0 when not
    // given), and -keep-empty.
    int sheet_width = 0, sheet_height = 0;
    bool keep_empty = false;
    int orient = -1;  // -orient: 0 auto, 1 none
    int frame = 1;
};

// The most times a vexa size that -sheet's cells may be (as png2vexa's
// -scale), and that scale for cells of width x height pixels: 0 when they
// are not size at a whole scale from 1 to the most.
constexpr int IMG2VEXA_SHEET_MAX_SCALE = 8;
int img2vexa_sheet_scale(int width, int height, const vexa_size_row& size);

// The options, in the order --help lists them: each reads its value into
// opt or g.  The usage line puts -bg and -r last; the flags are checked
// first, then -bg, then the rest (which decides which of two bad options
// is named).
std::vector<tool_option> img2vexa_options(picture_options* opt, img2vexa_given* g);

// The usage line of the program called prog, without a newline.
std::string img2vexa_usage(const char* prog, std::span<const tool_option> table);

// How the words of a command line were found, in the order of the checks.
struct img2vexa_verdict {
    enum kind {
        ok,          // the options are in opt, and there are two parameters
        bad_option,  // the table refused one: tool_read_options has said why
        clash,       // two options that exclude each other (or one that needs
                     // another), or -map's file refused: text says which, or why
        parameters,  // not two parameters: the usage line says what is wanted
    } what = ok;
    const char* text = nullptr;  // clash: "-map and -levels exclude each other"
};

// Reads args's options through table (which reads into g and opt), then
// checks them; when they are good, puts what g holds into opt.  Of an
// option given more than once, each is checked and the last one counts.
img2vexa_verdict img2vexa_read_options(arg_set* args, const char* prog, std::span<const tool_option> table,
                                       const img2vexa_given& g, picture_options* opt);
// The same for another program that takes img2vexa's options (vexascreen
// load): from min_params to max_params parameters after its own first ones
// (first_param of them, which are not counted).
img2vexa_verdict img2vexa_read_options_for(arg_set* args, const char* prog, std::span<const tool_option> table,
                                           const img2vexa_given& g, picture_options* opt, int first_params,
                                           int min_params, int max_params);
