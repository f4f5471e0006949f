// Writing a line of text onto the screen with the font service's 8 x 16
// glyphs (16 x 16 for double-byte characters), for a program that offers
// text drawing to its user.
#pragma once

#include <cstdint>

enum : int16_t { SCREEN_TEXT_SJIS = 0, SCREEN_TEXT_UTF8 = 1 };

// Draws text into the screen window (GR_WINDOW_BYTES bytes) with its first
// character's top-left corner at (x, y), through gr_font_init(8, 16) and
// gr_puts.  The text is Shift JIS bytes as they are (SCREEN_TEXT_SJIS), or
// UTF-8 that is first turned into Shift JIS (SCREEN_TEXT_UTF8).
//
// 1 when the text was drawn.  0 with a message on standard error, and the
// screen untouched, when the text is not valid UTF-8, holds a character
// without a Shift JIS code or a lead byte without its trail byte, or when
// the font service has no glyphs for a kind of character that the text holds.
int16_t screen_text(uint8_t* window, uint16_t x, int16_t y, const char* text, int16_t encoding);

// The same in two steps, so that a program checks the text (and loads the
// font) before it opens the screen.  screen_text_prepare gives the text as
// the glyphs are drawn from it (Shift JIS, in a block for std::free), or
// null with the message on standard error when it cannot be drawn;
// screen_text_draw then draws it, and fails in no way of its own.
//
// Both draw through the default text instance (gr_text.h) and its font
// settings, onto the window given: the default target holds that window
// only while the text is drawn and is then as it was before.
char* screen_text_prepare(const char* text, int16_t encoding);
void screen_text_draw(uint8_t* window, uint16_t x, int16_t y, const char* prepared);
