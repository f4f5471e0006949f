// The studio's core: a C API over the project's own code, compiled to
// WebAssembly, that vexa-core.js wraps for the page.  Every call does what
// one of the programs does for the same bytes and options, through the same
// code (the loaders, the PNG bridge, the picture core, the drawing
// primitives), so that the page and the programs give the same bytes.
//
//     int kind = vc_open(bytes, n, "face.png");     // 0: refused
//     if (kind == 0) ... vc_message() ...
//     else ... vc_out(), vc_out_size(), vc_via(), vc_width(), ...
//
// Buffers in are the caller's (malloc'd in the module's memory by the
// wrapper).  What a call makes is kept in the module until the next call
// (vc_out, vc_out_size, and the fields beside them); the wrapper copies it
// out.  A refusal leaves in vc_message() the line that the program prints
// for it, without its newline; a call that runs out of memory refuses
// with "out of memory", as the programs say it.  Nothing here touches a file, a terminal or
// a screen file of any host: the module's host is the in-memory one of
// host/fake, where a picture handed in is a file only while a call reads it.
#pragma once

#include <cstdint>

extern "C" {

// The project's version, "1.0.0".
const char* vc_version();

// The size table: its rows, and each row's width, height and byte count.
int vc_size_count();
int vc_size_width(int row);
int vc_size_height(int row);
int vc_size_bytes(int row);

// The result of the last call.
const uint8_t* vc_out();
int vc_out_size();
const char* vc_message();
int vc_width();
int vc_height();
int vc_scale();
// How vc_open read a picture.
enum vc_via_kind { VC_VIA_PNG = 0, VC_VIA_IMPORT = 1, VC_VIA_TEXT = 2, VC_VIA_VXA = 3 };
int vc_via();

// vc_open's kinds.
enum vc_kind { VC_REFUSED = 0, VC_PICTURE = 1, VC_SCREEN = 2 };
// Any file the studio opens, judged as the contract says (vexa-core.js):
// a PNG exact at a scale of 1 to 8 (png2vexa), else a PNG or JPEG imported
// with img2vexa's defaults; a name ending in .txt (txt2vexa); 65,536 bytes,
// a screen; else a vexa image (vexadump's loader).  The picture or screen
// in vc_out.
int vc_open(const uint8_t* bytes, int n, const char* name);

// vexadump: the text picture of a vexa image, CR LF, into vc_out.  1, or 0
// when the bytes are no vexa image (vc_message says why).
int vc_to_text(const uint8_t* vxa, int n, int reverse);
// txt2vexa: a text picture onto a vexa image, into vc_out.
int vc_from_text(const uint8_t* bytes, int n, const char* name);
// vexa2png: the PNG of a vexa image, into vc_out.
int vc_to_png(const uint8_t* vxa, int n, int scale, int indexed, int reverse);
// png2vexa: a PNG onto a vexa image, into vc_out; scale 0 takes the
// smallest of 1 to 8 at which the picture is exact (vc_scale says which).
int vc_from_png(const uint8_t* bytes, int n, const char* name, int scale, int reverse, int quantise);

// The screen memory (65,536 bytes): as `vexascreen clear LEVEL` leaves a
// new screen, vexashow's drawing, `vexascreen png`'s picture (into vc_out)
// and `vexascreen grab` (a vexa image into vc_out).
void vc_screen_clear(uint8_t* screen, int level);
int vc_screen_show(uint8_t* screen, const uint8_t* vxa, int n, int x, int y, int reverse);
int vc_screen_png(const uint8_t* screen, int scale, int tall);
int vc_screen_grab(const uint8_t* screen, int x, int y, int width, int height, int reverse);

// The levels (0 to 3) of a vexa image's pixels, row by row, into vc_out;
// and the vexa image of width x height levels (a size of the table).
int vc_levels_of(const uint8_t* vxa, int n);
int vc_vxa_of(const uint8_t* levels, int width, int height);

// The four colours of a palette file for -map (a GIMP or JASC palette, or
// lines of RRGGBB: img2vexa_palette.h) of the given bytes, named name: 1
// with R, G, B of levels 0 to 3 in vc_out (12 bytes), or 0 with
// img2vexa's line for it in vc_message.
int vc_palette(const uint8_t* bytes, int n, const char* name);

// img2vexa over a picture decoded once (core_import.h): vc_decode gives a
// handle (0: refused, vc_message says why), kept until vc_picture_free;
// vc_import makes a vexa image of it for img2vexa's option words (count
// words, each ended by a NUL, one after another at words) into vc_out.
// The format is its name in small letters: "png", "jpeg", ... (as
// picture_format_name of converters/picture_input.h gives it).
uintptr_t vc_decode(const uint8_t* bytes, int n, const char* name);
int vc_picture_width(uintptr_t picture);
int vc_picture_height(uintptr_t picture);
const char* vc_picture_format(uintptr_t picture);
int vc_picture_decodes(uintptr_t picture);
double vc_picture_pixels_read(uintptr_t picture);
void vc_picture_free(uintptr_t picture);
int vc_import(uintptr_t picture, const char* words, int count);
// The most bytes a decoded picture's rows, and its light, are kept in
// (core_import.h), for the tests.
void vc_set_kept_most(double bytes);
void vc_set_light_most(double bytes);

}
