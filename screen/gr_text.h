// Text drawn with the glyphs of the DOS/V font service, and key input.
//
// Text is a zero-terminated byte string of single-byte codes and two-byte
// codes (Shift JIS): a byte of 80h-9Fh or E0h-FFh is a lead byte, and the
// byte after it its trail byte; every other nonzero byte is a code by
// itself.  Character codes are 16-bit: below FFh a single-byte code, FFh and
// above lead byte x 256 + trail byte.
//
// Glyphs are drawn 8 dots wide for single-byte codes and 16 for double-byte
// codes, at most 16 rows (32 for single-byte glyphs, as far as the buffer
// goes), with level 3 on the dots and level 0 around them, on whole screen
// bytes: the left edge is x rounded down to a multiple of 4.
//
// A gr_text holds the font settings and the glyph buffer, and reaches the
// machine through its description: the font service, the keyboard service
// and the console input as callbacks with a user pointer, the far-address
// table that the glyph routines and the buffer have their addresses in, and
// the target drawn on.  The gr_text_* calls work on the instance they are
// given; the gr_* calls of the same names on the default instance, whose
// settings are the module variables below, over the machine's own services
// (bios.h) and the default drawing target (gr.h).
//
// Only a program that calls gr_font_init reads the font; one that calls none
// of these gets none of their code (the linker takes only what is called).
#pragma once

#include <cstdint>

struct gr_screen;
struct plat_far_table;   // bios.h
struct plat_regs;

constexpr int16_t GR_GLYPH_BYTES = 32;

struct gr_text_desc {
    void (*font_service)(void* user, plat_regs* r);   // interrupt 15h
    void (*key_service)(void* user, plat_regs* r);    // interrupt 16h
    int16_t (*console_getch)(void* user);             // DOS function 07h
    void* user;
    plat_far_table* far;
    gr_screen* screen;
};

struct gr_text {
    gr_text_desc desc;
    int16_t font_width;       // dots of a single-byte character; the advance in gr_puts
    int16_t font_height;      // glyph rows drawn for every character
    uint32_t double_reader;   // far address (segment:offset) of the glyph routine, 0 when none
    uint32_t single_reader;
    uint8_t glyph_buf[GR_GLYPH_BYTES];   // the glyph read last: rows top down, leftmost dot in bit 7
};

// An instance with its font state unset (sizes 0, no routines, a blank buffer).
void gr_text_init(gr_text* t, const gr_text_desc* desc);

// The default instance, and its state as the module variables, zero at
// program start and set by gr_font_init.
extern gr_text gr_default_text;
extern int16_t& gr_font_width;
extern int16_t& gr_font_height;
extern uint32_t& gr_double_reader;
extern uint32_t& gr_single_reader;
extern uint8_t (&gr_glyph_buf)[GR_GLYPH_BYTES];

// Four dots (leftmost in bit 3) as one screen byte of four pixels.
extern const uint8_t gr_nibble_expand[16];

// Asks the font service for a glyph routine: single 0 for double-byte
// codes, any other value for single-byte codes; width and height in dots.
// The routine's far address, or 0 when the service refuses.
uint32_t gr_text_font_lookup(gr_text* t, int16_t single, int16_t width, int16_t height);
uint32_t gr_font_lookup(int16_t single, int16_t width, int16_t height);

// Sets the font size and looks up both routines, the double-byte one (twice
// as wide) first.  1 when at least one was found, 0 when neither.
int16_t gr_text_font_init(gr_text* t, int16_t width, int16_t height);
int16_t gr_font_init(int16_t width, int16_t height);

// Fills the glyph buffer with the glyph of a code.  A code whose routine was
// not found (or before the font is set up) leaves the buffer as it is.
void gr_text_read_glyph(gr_text* t, uint16_t code);
void gr_read_glyph(uint16_t code);

// Draws the glyph buffer with its top-left corner at (x, y), as a
// single-byte or double-byte glyph after the code.
void gr_text_put_glyph(gr_text* t, uint16_t x, int16_t y, uint16_t code);
void gr_put_glyph(uint16_t x, int16_t y, uint16_t code);

void gr_text_putc(gr_text* t, uint16_t x, int16_t y, uint16_t code);
void gr_putc(uint16_t x, int16_t y, uint16_t code);

// Draws a whole text on one line from (x, y) on, advancing x by the font
// width for a single-byte code and twice that for a double-byte code.
// Nothing breaks, wraps or clips the line.  A lead byte with the
// terminating zero behind it draws nothing: the text ends there.
void gr_text_puts(gr_text* t, uint16_t x, int16_t y, const char* text);
void gr_puts(uint16_t x, int16_t y, const char* text);

// One key from the keyboard service: the low byte of mode is the function
// (00h or 10h wait for a key, 01h or 11h poll; 10h and 11h are the extended
// functions).  Returns the character byte of a key that has one, else the
// whole key word (scan code x 256 + character byte, the character byte 0 or
// E0h), which as an int16_t is negative from scan code 80h on.  -1 when no
// key is waiting, and for a waiting function that could read no key (the
// service set the carry flag); a waiting function's key word 0000h is 0.
int16_t gr_text_getkey(gr_text* t, uint16_t mode);
int16_t gr_getkey(uint16_t mode);
