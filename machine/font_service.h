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
// The font file is read on the first request, never earlier: the file the
// description names, else $VEXA_FONT when that is set and not empty, else the
// host's default (host_font.h).  When it cannot be read, or a line of it is
// not a glyph line, one message goes to standard error and every request is
// refused.
//
// Use: a plat_font made by plat_font_init from a description, requests
// through plat_font_request, plat_font_discard when done (or to read the
// file again).  The glyph routines get their far addresses in the
// description's table, with the instance as their user pointer: the instance
// must outlive every call of them.  plat_int15 (bios.h) and the plat_font_*
// calls without an instance below serve the process's own instance, whose
// table is plat_far_machine.  Nothing here watches the file for changes.
#pragma once

#include "bios.h"

struct plat_hex_font;

struct plat_font_desc {
    const char* path;      // the font file; null: $VEXA_FONT or the host's default, at the first request
    plat_far_table* far;   // where the glyph routines get their far addresses
};

struct plat_font {
    plat_font_desc desc;
    int load_state;             // not tried, loaded, or failed to load
    plat_hex_font* loaded;
    bool told_no_converter;     // the message about double-byte codes went out
    char path_buf[4096];
};

void plat_font_init(plat_font* f, const plat_font_desc* desc);

// The service: interrupt 15h with the registers of the request.
void plat_font_request(plat_font* f, plat_regs* r);

// The file that the service reads (or has read): for an instance without a
// path, the file that the environment and the host name now.
const char* plat_font_file(plat_font* f);

// Frees the loaded font and forgets it (or the failure to load it): the next
// request reads the file again.
void plat_font_discard(plat_font* f);

// The process's own instance: its service (as plat_int15 calls it), and
// plat_font_discard of it.
void plat_font_service(plat_regs* r);
void plat_font_unload();
