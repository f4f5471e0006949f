// img2vexa -screen: the whole screen's picture (640 x 240 levels) as the
// 100 vexa images of 64 x 24 that cover it, and a batch file that draws
// them with the machine's vexashow, written into a folder that appears
// with all 101 files or not at all.
//
//   T00.VXA .. T99.VXA   tile at row R (0 to 9), column C (0 to 9) of the
//                        grid is TRC.VXA, its top-left pixel at (64 C, 24 R)
//   SHOW.BAT             DOS text (CR LF): "@ECHO OFF", then a line
//                        "vexashow TRC.VXA X Y" for each tile, row by row;
//                        run in the folder
//
// The folder must not exist, or be an empty folder: anything else is
// refused, and nothing is changed.  The files are written (each through
// host_replace.h) into a fresh folder beside it, DIR.~vxN, which takes
// the name once the last one is in (host_folder.h); a failure on the way
// removes what was written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int IMG2VEXA_TILE_COLUMNS = 10, IMG2VEXA_TILE_ROWS = 10;

// The name of the tile at row r, column c: "T37.VXA" (row 3, column 7).
std::string img2vexa_tile_name(int r, int c);

// SHOW.BAT's bytes.
std::string img2vexa_screen_batch();

// Writes the levels (640 x 240, one a byte, row after row) as the tiles and
// SHOW.BAT into the folder dir.  False after one line on standard error
// saying why.
bool img2vexa_write_screen(const std::vector<uint8_t>& levels, const char* dir);
