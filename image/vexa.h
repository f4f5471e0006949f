// The vexa image: a small picture of 2-bit pixels, packed four to a byte with
// the leftmost pixel in bits 0-1, whose byte count alone gives its size
// (vexa_size_table: 576 bytes are 48 x 48, 256 are 32 x 32, 384 are 64 wide
// and 24 high; a longer file is read as its first 576 bytes).
//
//     byte:   7 6 | 5 4 | 3 2 | 1 0
//     pixel:  x+3 | x+2 | x+1 |  x      level 0 (lightest) to 3 (darkest)
//
//     vexa_image* img = vexa_new();
//     if (vexa_load(img, name))        // or vexa_load_text: a text picture
//         vexa_print_text(img);        // or vexa_draw, vexa_save
//     vexa_free(img);
//
// The loaders and vexa_save report a file that cannot be opened or written
// on standard error ("cannot open NAME", "write error NAME") and return 0;
// a file whose byte count selects no size is refused without a message.
// Beside each, a call of the same name ending in _result prints nothing and
// fills a plat_result (dos_out.h) with what failed, the name and the host's
// reason, which plat_result_text turns into a line:
//
//     plat_result r;
//     if (!vexa_load_result(img, name, &r)) ... plat_result_text(r, line, sizeof line);
// The text picture is one character of " ./%" a pixel, a line a row, read
// and written as DOS text.  No other picture format is here (the PNG
// converters have their own), and nothing scales, crops or clips.
#pragma once

#include <cstdint>

#include "dos_out.h"

constexpr int16_t VEXA_MAX_BYTES = 576;

struct vexa_image {
    uint8_t pixels[VEXA_MAX_BYTES];  // the first `size` bytes are the image
    int32_t size;                    // pixel bytes held; -1 after a failed read
    int16_t height;                  // rows
    int16_t width;                   // pixels per row, a multiple of 4
    int16_t reverse_f;               // nonzero: level l is shown as 3 - l
};

struct vexa_size_row {
    int32_t size;
    int16_t height;
    int16_t width;
};

constexpr int16_t VEXA_SIZE_ROWS = 3;
extern const vexa_size_row vexa_size_table[VEXA_SIZE_ROWS];

// The size table searched, the one place that does: the row of an image of
// n pixel bytes, of width x height pixels, or named by its word "WxH"
// (width, "x", height, in decimal as vexa_size_name writes it: "48x48");
// null when no row is that.
const vexa_size_row* vexa_size_of_bytes(int32_t n);
const vexa_size_row* vexa_size_of(int32_t width, int32_t height);
const vexa_size_row* vexa_size_named(const char* word);

// The word of a row, "WxH", into out (its NUL included).
constexpr int16_t VEXA_SIZE_NAME_BYTES = 12;
void vexa_size_name(const vexa_size_row* row, char (&out)[VEXA_SIZE_NAME_BYTES]);

// The characters of levels 0 to 3 in a text picture.
inline constexpr char vexa_level_chars[5] = " ./%";

// Results are 1 for success and 0 for failure.
vexa_image* vexa_new();
void vexa_free(vexa_image* img);

int16_t vexa_load(vexa_image* img, const char* name);
int16_t vexa_save(vexa_image* img, const char* name);
int16_t vexa_load_text(vexa_image* img, const char* name);
void vexa_print_text(vexa_image* img);

// vexa_load, vexa_save and vexa_load_text without a word on any stream:
// the same return and the same record, and *r (which may be null) says
// what failed: cannot_open, or for vexa_load cannot_read (a read error)
// and wrong_length (a byte count that selects no size, in r->length), for
// vexa_load_text wrong_length, for vexa_save write_error.
int16_t vexa_load_result(vexa_image* img, const char* name, plat_result* r);
int16_t vexa_save_result(vexa_image* img, const char* name, plat_result* r);
int16_t vexa_load_text_result(vexa_image* img, const char* name, plat_result* r);
// vexa_load_text_result through a text reader that the caller owns
// (text_in.h), whose buffer then serves one file after another: the same
// record and result.  The reader holds no file afterwards.
struct plat_text_in;
int16_t vexa_load_text_using(vexa_image* img, const char* name, plat_text_in* reader, plat_result* r);

void vexa_set_reverse(vexa_image* img);
void vexa_clear_reverse(vexa_image* img);
int16_t vexa_height(vexa_image* img);
int16_t vexa_width(vexa_image* img);
// Prints size, height, width and the reverse flag on standard output, four
// lines in one write.
void vexa_info(vexa_image* img);

// Sets the height and width for the byte count in img->size from the size
// table: 1, or 0 (the record unchanged) when no row has that count.
int16_t vexa_lookup_size(vexa_image* img);
// The level of a text picture's character (vexa_level_chars); 0 for any
// other character.
int16_t vexa_char_level(char c);

// Draws the picture with its top-left pixel at (x, y): every pixel as
// gr_pset would set it, a row at a time through gr_put_row.
void vexa_draw(vexa_image* img, int16_t x, int16_t y);
