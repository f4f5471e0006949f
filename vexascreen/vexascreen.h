// vexascreen: shows the host screen, saves it, writes onto it.  One file
// per mode (vexascreen_MODE.cpp), each a function vs_MODE that takes the
// argument set and returns the exit status; vexascreen.cpp chooses the mode
// by the first parameter and answers a usage error.  This header holds what
// the modes share: the greys of the four levels, a copy of the visible area
// taken through the screen file (screen_file.h), the screen followed by its
// name, and the PNG writer of the snapshot.  A mode checks its options with
// tool_options.h (cli/), headed by its own name; nothing here checks them.
#pragma once

#include <cstdint>

#include "args.h"
#include "gr.h"
#include "host_file.h"
#include "screen_file.h"
#include "vexa_levels.h"

// The grey of each level (vexa_levels.h): the window, the PNG and the
// terminal's shades all follow this one table.
inline constexpr const uint8_t (&VS_GREY)[4] = VEXA_GREY;

constexpr int16_t VS_ROW_BYTES = GR_WIDTH / 4;  // visible bytes of a pixel row

// The bytes of the visible area, taken from the screen in one go.
struct vs_visible {
    uint8_t rows[GR_HEIGHT][VS_ROW_BYTES];
};

inline uint8_t vs_level(const vs_visible& v, int x, int y)
{
    return static_cast<uint8_t>((v.rows[y][x >> 2] >> (2 * (x & 3))) & 3u);
}

// Copies the visible area out of a 65,536-byte screen window.
void vs_copy_visible(const uint8_t* window, vs_visible* out);

// The same from a mapped screen file.  A file cut short under the mapping
// (by a copy being written over it, say) would make the reads past its end
// fault: then nothing is copied and the result is false.
bool vs_copy_screen(const plat_screen& s, vs_visible* out);
// All PLAT_SCREEN_BYTES bytes of the window, in the same way.
bool vs_copy_window(const plat_screen& s, uint8_t* out);
// Brings *shown up to the screen's visible area: true when it has changed.
// While the screen is cut short, *shown stays as it was (false).
bool vs_follow_screen(const plat_screen& s, vs_visible* shown);

// The screen followed by its name: the read-only mapping of the file that
// the screen's name leads to.  When the name comes to lead to another file
// (the screen removed and made again, or a file renamed over it), recheck
// moves over to that file.
class vs_watched_screen {
public:
    vs_watched_screen() = default;
    vs_watched_screen(const vs_watched_screen&) = delete;
    vs_watched_screen& operator=(const vs_watched_screen&) = delete;
    ~vs_watched_screen();

    // Maps the screen at start; a failure is reported on standard error
    // (false).  With missing given, a missing screen is no failure: *missing
    // says so (with a line on standard error), and the screen is taken up
    // once a recheck finds it.
    bool open(bool* missing);

    // Looks the name up again; true when the screen is now another file,
    // mapped in place of the last one.  A file there that is refused keeps
    // the last one (and is reported once).
    bool recheck();

    // Brings *shown up to the visible area (vs_follow_screen): false while
    // there is no screen or it is cut short.
    bool follow(vs_visible* shown) const;
    // Copies the visible area (vs_copy_screen), with the same falses.
    bool copy(vs_visible* out) const;

private:
    void remember(const host_file_id& id);
    bool same(const host_file_id& id) const;

    plat_screen s_;
    bool known_ = false;
    host_file_id id_{};
};

// How often a watched screen's name is looked up again, in ms.
constexpr int32_t VS_RECHECK_MS = 500;

// Maps the screen read-only, copies its visible area and unmaps it.  On
// failure (a missing or wrong-size screen, or one cut short while it is
// read) the message is on standard error and the result is false.
bool vs_read_screen(vs_visible* out);

// Saves the visible area as PNG (vexascreen png): each pixel scale x scale,
// every row twice when tall.  On failure the message is on standard error.
bool vs_save_png(const char* path, const vs_visible& v, int scale, bool tall);

// The command line as main received it, for a mode that hands the whole run
// on to another program (show, where it is built on its own).
extern char** vs_argv;

// The modes.  Each takes the argument set whose first parameter named it, and
// returns the exit status (TOOL_USAGE after saying what is wrong).
int vs_show(arg_set* args);
int vs_png(arg_set* args);
int vs_term(arg_set* args);
int vs_clear(arg_set* args);
int vs_text(arg_set* args);
int vs_grab(arg_set* args);
int vs_load(arg_set* args);
