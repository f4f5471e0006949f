// vexa2png -sheet:COLUMNS: many vexa images laid out as one PNG, COLUMNS a
// row in the order given, for review and for pixel editors.
//
// The grid's cells are all the size of the largest image at the scale
// (the widest by the tallest), each image at its cell's top left; a gap of
// gap pixels of level 1 (light grey, 170) runs between the cells and
// around them, and fills what a smaller image leaves of its cell; the
// cells of the last row that no image takes are white (level 0).  With
// labels, each file's base name (after its last / or \) is written under
// its cell in the font service's 8 x 16 glyphs, as vexascreen text draws
// them (level 3 dots on level 0), in a band of 16 rows; a column is as wide
// as its widest label where that is wider than the images.
//
// The levels are the images' (reversed with the bridge's reverse; the gap
// and the labels never are), written as a 2-bit grey PNG, or a palette one
// where indexed, through the replace service.
#pragma once

#include <span>

#include "png_bridge.h"
#include "vexa.h"

struct vexa2png_sheet_options {
    int columns = 0;  // 0: no sheet
    int gap = 4;      // pixels of the PNG, at any scale
    bool labels = false;
};

// The most columns a row, and the widest gap.
constexpr int VEXA2PNG_SHEET_MAX_COLUMNS = 1000;
constexpr int VEXA2PNG_SHEET_MAX_GAP = 64;

// Loads a vexa file as vexa2png reads one (vexa2png.cpp): false after the
// line that says why.
bool vexa2png_load(vexa_image* img, const char* file);

// Lays the images of the files in out as one PNG.  TOOL_DONE, or
// TOOL_FAILED after one line naming the file that could not be read or
// labelled, or the sheet that could not be written (nothing written then).
int vexa2png_sheet(const png_bridge_options& opt, const vexa2png_sheet_options& sheet,
                   std::span<const char* const> inputs, const char* out);
