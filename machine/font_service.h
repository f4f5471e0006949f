// The host's font service: interrupt 15h, AX = 5000h, answered from a bitmap
// font in the hex format of GNU Unifont (one glyph a line, "XXXX:" and the
// rows in hex digits, 8 or 16 dots wide and 16 rows high).
//
// It holds two sizes: BH = 0 (single-byte codes) with DH = 8 and DL = 16,
// and BH = 1 (double-byte codes) with DH = 16 and DL = 16, both with BL = 0.
// For those it returns AH = 0 and in ES:BX the far address of the
// glyph-reading routine; for anything else AH is not 0 and the carry flag is
// set.  Codes are Shift JIS (see sjis.h); the routine for a code the
// font lacks leaves a blank glyph.  A double-byte code whose character has
// only a glyph 8 dots wide gets it in the middle of the 16-dot cell.
//
// The font file is read on the first request, never earlier: $VEXA_FONT
// when that is set and not empty, else the host's default (host_font.h).  When it cannot be
// read, or a line of it is not a glyph line, one message goes to standard
// error and every request is refused.
#pragma once

#include "bios.h"

// The file that the service reads (or has read).
const char* plat_font_path();

// The service itself, as plat_int15 calls it unless a test replaced it.
void plat_font_service(plat_regs* r);

// Forgets the loaded font (or the failure to load it): the next request
// reads the file again, from the path as it is then.
void plat_font_unload();
