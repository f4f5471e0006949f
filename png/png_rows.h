// The PNG row reader: any valid PNG read row by row from a source of bytes.
//
//     png_rows_sink rows;
//     rows.on_size = [](uint32_t width, uint32_t height) { return true; };  // false: stop
//     rows.on_row = [](uint32_t y, const uint16_t* rgba) { ... };           // width pixels
//     read_result r;
//     if (!png_rows_read(source, "picture.png", rows, &r))
//         tool_report(r);  // "picture.png is a truncated PNG" (read_result.h words it)
//
// What it reads: grey of 1 to 16 bits, RGB, palette with or without
// transparency, grey or RGB with alpha, interlaced or not; the samples as
// the file stores them (no gAMA, sRGB, iCCP or cHRM chunk changes them),
// each pixel as four 16-bit samples, R, G, B and A.
//
// What it refuses, each with a result that says why (read_result.h),
// whose one line names the file (read_result_text); nothing is printed
// here, so the caller says it, or shows it where there is no stream: not a
// PNG; a file cut short; a bad checksum (with the chunk's name); a chunk
// without a name; damage, with libpng's reason or the
// reader's (image data that inflates past its rows, found one byte past
// them, so that an inflate bomb costs no more than its rows; a stream that
// ends short or not at all; a palette index past the palette); a read
// error; a lack of memory; an interlaced picture whose passes would need
// more than READ_MAX_MEMORY (read_limits.h).  After damage the rest of the
// file is still walked, so that a cut or a bad checksum further on is what
// is told.
//
// How: every chunk is walked here as it comes (name, length, checksum);
// libpng reads the chunks before and after the image data, with no
// transformation.  The image data is inflated here; where a stored row is
// short the reader unfilters the rows itself, and otherwise libpng reads
// them from the inflated rows handed to it again as stored blocks (its
// filters are faster on wide rows than the reader's).  What the reader
// holds follows the image data that has come, never the header alone.
//
// png_rows_whole checks a file held in memory the same way before it is
// decoded: the signature and every chunk up to IEND.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "read_result.h"

// A source of bytes: reads up to n bytes into buf, returns the count (0 at the end), -1 on a read error.
using png_rows_read_fn = std::function<int32_t(uint8_t* buf, int32_t n)>;

// The most pixels of a row that on_pixels is handed at once.
constexpr uint32_t PNG_ROWS_PIECE = 4096;

// What the row reader hands on.  on_size is called once, before any row, with the picture's
// width and height; returning false stops the reading (the reader then returns false with the
// status stopped, whose text is empty: the caller has said why).  on_row is then called for y = 0 .. height - 1 in order with
// width pixels of four 16-bit samples each, R, G, B, A: the values as stored in the file (no gamma
// of any chunk applied), scaled exactly to 16 bits (v * 65535 / (2^bit_depth - 1), so 8-bit v
// becomes v * 257); grey in all three of R, G, B; palette entries expanded; tRNS applied; A = 65535
// where the file has no alpha.
//
// Where on_pixels is set it is called in place of on_row: row y in pieces, on_pixels(y, x, n, rgba)
// for x = 0 and on, each piece n pixels (at most PNG_ROWS_PIECE) from where the last ended, up to
// the width.  A row is handed on whole or not at all: a palette index past the palette is found
// before its first piece.  Read so, a row costs the reader no more than a piece's RGBA.
//
// Where on_rows is set too, rows of at most PNG_ROWS_PIECE / 2 pixels are handed on several at
// a time, so that a narrow picture does not pay a call for each of its pixels: on_rows(y, count,
// rgba) with count whole rows from row y, one after another, at most PNG_ROWS_PIECE pixels in
// all.  The rows before a fault are handed on before the reader returns.
//
// Where on_stored is set it is called in place of all three: the rows as the file stores them,
// unfiltered and put together from an interlaced picture's passes, for a sink that takes the
// samples itself and so needs no RGBA of them.  on_format is called once before the first row
// with what the samples are; then on_stored(y, count, rows) with count whole rows from row y,
// each format.row_bytes long (packed at the depth, a row's last byte padded), one after another:
// one row at a time, or several where rows of at most PNG_ROWS_PIECE / 2 pixels are gathered as
// for on_rows.  Every palette index in them is in the palette.
//
// Where on_spaced is set too, an interlaced picture's passes are handed on as they are read and
// none is kept, so that it costs no more memory than a plain one (and READ_MAX_MEMORY does not
// bound it): on_spaced(y, x0, dx, n, row) for each row of each pass in turn, row y's pixels x0,
// x0 + dx, ... (n of them) packed as stored.  Each pixel of the picture comes once.  A palette
// index past the palette may be among them: the reading then ends false, that pixel told (the
// first in the picture's order of rows), once every pass is in.
//
// Where on_exif is set, a picture's eXIf chunk that comes before its image data is handed on
// before on_size: its TIFF block as the chunk holds it (from "II" or "MM").  One after the image
// data is not looked at, as the PNG format lets a decoder do.
enum class png_rows_colour : uint8_t { grey, grey_alpha, rgb, rgba, palette };
struct png_rows_format {
    png_rows_colour colour = png_rows_colour::grey;
    int depth = 8;              // bits a sample: 1, 2, 4, 8 or 16
    uint32_t width = 0;         // pixels a row
    std::size_t row_bytes = 0;  // bytes a stored row
    uint8_t palette[256][4] = {};  // palette: R, G, B, A of each entry (A 255 past tRNS's entries)
    int entries = 0;               // palette: PLTE's entries
    bool keyed = false;            // grey or RGB: tRNS names the one colour that is transparent,
    uint16_t key[3] = {};          // at the depth: grey in key[0], or R, G, B
};

// Who reads the rows of a picture that is not interlaced: libpng's row reader, or the reader
// itself, unfiltering the rows it has inflated (automatic: where a stored row is short, so that
// libpng's cost for each row does not outweigh its pixels).  Both hand on the same rows and come
// to the same verdict on every file; the choice is there for the tests and the fuzz target that
// hold them to it.
enum class png_rows_path { automatic, libpng, own };

struct png_rows_sink {
    std::function<void(const uint8_t* data, std::size_t n)> on_exif;
    std::function<bool(uint32_t width, uint32_t height)> on_size;
    std::function<void(uint32_t y, const uint16_t* rgba)> on_row;
    std::function<void(uint32_t y, uint32_t x, uint32_t n, const uint16_t* rgba)> on_pixels;
    std::function<void(uint32_t y, uint32_t count, const uint16_t* rgba)> on_rows;
    std::function<void(const png_rows_format& format)> on_format;
    std::function<void(uint32_t y, uint32_t count, const uint8_t* rows)> on_stored;
    std::function<void(uint32_t y, uint32_t x0, uint32_t dx, uint32_t n, const uint8_t* row)> on_spaced;
    png_rows_path path = png_rows_path::automatic;
};

// Why a reading failed, as a read_result (readers/read_result.h) of kind "PNG":
//
//     not_png          NAME is not a PNG
//     truncated        NAME is a truncated PNG
//     damaged          NAME is a damaged PNG: DETAIL (libpng's reason or the reader's;
//                      "a chunk without a name" for a chunk whose name is no name)
//     bad_checksum     NAME has a bad checksum in its DETAIL chunk
//     cannot_read      cannot read NAME (the source returned -1)
//     out_of_memory    out of memory reading NAME
//     too_much_memory  NAME needs more than 256 MiB to read (READ_MAX_MEMORY, read_limits.h)
//     stopped          (no text: on_size said stop, and the caller has said why)

// Reads a PNG from read and hands its rows to rows.  True when the whole picture was read;
// false with *result saying why (name is put in it): not a PNG, truncated, a bad checksum,
// damaged (as png_rows_whole finds them), or stopped when on_size said stop.  Nothing is printed.
//
// Rows are handed on as they are read, so a false may follow rows already given (a file cut
// short after them, a bad checksum in a later chunk).  A read error (-1) is cannot_read, and a
// lack of memory out_of_memory.  read is called with n of at most 65536 and must not return more
// than n; an exception from read, on_size, on_row or on_pixels passes through to the caller once
// the reader has let go of what it holds.
//
// Any size a PNG can state is read (on_size decides), and memory follows the image data as it
// comes: nothing is made for the rows until the data of the first has been inflated, so a
// header that states millions of pixels a row over a few bytes of data costs those bytes.  Then
// it is a few stored rows (libpng's and the reader's) and the row's RGBA (with on_pixels, a
// piece's); an interlaced picture adds its stored passes, held as they come: 36 MB for an 8-bit
// RGB 4000 x 3000.  One whose passes would pass READ_MAX_MEMORY is refused (too_much_memory)
// after on_size, before any of its data is read.
bool png_rows_read(const png_rows_read_fn& read, const char* name, const png_rows_sink& rows, read_result* result);

// The signature, then every chunk up to IEND whole and with its checksum; false with *result
// saying why (not_png, truncated, damaged for a chunk without a name, or bad_checksum).  Nothing is
// printed.
bool png_rows_whole(const uint8_t* data, std::size_t n, const char* name, read_result* result);
