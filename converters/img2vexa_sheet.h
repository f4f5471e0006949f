// img2vexa -sheet:WxH: a picture laid out as a grid of cells, cut into one
// vexa file a cell, NAME-ROW-COL.vxa, rows and columns counted from 1 and
// zero-padded to the digits of the larger count (12 rows of 3: NAME-01-01
// to NAME-12-03).
//
// A cell whose pixels are all the levels' exact greys, each vexa pixel a
// block of one (png2vexa's exact reading, at the cell's scale), is read
// exactly; any other goes through img2vexa's way (picture.h) onto the
// vexa size under the options.  A cell that comes out all level 0 is
// skipped unless keep_empty.
//
// The picture is read a band of cells at a time (a cell's height of rows,
// the picture's width), its RGBA held within READ_MAX_MEMORY together with
// the cells made; every cell is made before any file is written, so a
// picture that cannot be read, or a cell that cannot be made, writes
// nothing.  The files are then written in order, each through the replace
// service (an existing one replaced whole); the first that cannot be
// written ends the run, those before it written, those after it untouched.
#pragma once

#include "picture.h"

// Cuts the picture path (its name in messages, name) into cells of width x
// height pixels, each opt's vexa size at a whole scale, and writes them as
// prefix-ROW-COL.vxa.  TOOL_DONE, or TOOL_FAILED after one line saying why.
int img2vexa_sheet(const picture_options& opt, int width, int height, bool keep_empty, const char* path,
                   const char* name, const char* prefix);
