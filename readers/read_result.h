// Why a picture could not be read, as a reader gives it back in place of
// printing: what went wrong, the parts of its line (the file's name as the
// caller gave it, the kind of picture, the numbers and words the line
// names) and the host's reason where there is one.  read_result_text makes
// the line; a program prints it through its reporter (tool_report.h), a
// caller with no stream takes the text.
//
//     read_result r;
//     if (!jpeg_read_rows(source, name, rows, &r))
//         tool_report(r);                      // "photo.jpg is a truncated JPEG"
//
//     char line[300];
//     read_result_text(r, line, sizeof line);  // the same line, nothing printed
//
// The name and the kind are the caller's strings, not copies; the words of
// a detail are copied (cut short past READ_DETAIL_BYTES).
#pragma once

#include <cstdint>
#include <string>

enum class read_status : int16_t {
    ok,
    stopped,           // the caller's on_size said stop: the caller says why
    cannot_read,       // cannot read NAME[: WHY]
    out_of_memory,     // out of memory reading NAME
    empty,             // NAME is empty
    not_a_picture,     // NAME is not a PNG, JPEG, GIF, WebP, BMP, HEIC or AVIF picture
    not_read_here,     // NAME is a KIND, which this build of img2vexa does not read (it was built without DETAIL)
    not_png,           // NAME is not a PNG
    truncated,         // NAME is a truncated KIND
    bad_checksum,      // NAME has a bad checksum in its DETAIL chunk
    damaged,           // NAME is a damaged KIND: DETAIL
    no_pixels,         // NAME has no pixels
    too_large,         // NAME is too large: W x H pixels (at most DETAIL)
    too_many_bytes,    // NAME is too large for DETAIL (what it was to be read as)
    too_much_memory,   // NAME needs more than 256 MiB to read
    wrong_size,        // NAME is W x H pixels; DETAIL (the sizes a vexa image may be)
    not_a_level,       // NAME: pixel X,Y is grey V, not a level (...); -quantise takes the nearest
    not_one_level,     // NAME: the S x S block at pixel X,Y is not one level; -quantise takes its mean
    too_many_colours,  // NAME has more than 4 colours, the most that -levels:rank takes
    no_such_frame,     // NAME has VALUE frames (no frame X)
};

constexpr int32_t READ_DETAIL_BYTES = 256;

struct read_result {
    read_status status = read_status::ok;
    const char* name = nullptr;  // the file, as the caller named it
    const char* kind = nullptr;  // "PNG", "JPEG", "GIF", ..., where the line names it
    int err = 0;                 // cannot_read: the host's errno, 0 for none
    uint64_t width = 0;          // too_large, wrong_size: the picture's size
    uint64_t height = 0;
    uint32_t x = 0;              // not_a_level, not_one_level: the pixel; no_such_frame: the frame asked for
    uint32_t y = 0;
    uint32_t value = 0;          // not_a_level: its grey; not_one_level: the block's side;
                                 // no_such_frame: how many frames the picture has
    uint32_t white = 0;          // not_a_level: the grey of white, 255 or 65535
    // damaged: the damage; too_large: the bound; too_many_bytes: what the
    // file was to be; wrong_size: the sizes allowed; bad_checksum: the
    // chunk's name; not_read_here: the library.
    char detail[READ_DETAIL_BYTES] = {};
};

// A failure of the given status, with the name and the kind.
read_result read_failed(read_status status, const char* name, const char* kind = nullptr);

// Sets the detail's words (printf's format), cut short to fit.
void read_set_detail(read_result* r, const char* fmt, ...);

// The failure as one line, without a newline, into out (at most size bytes,
// its NUL included, cut short when longer); "" for ok and stopped.
// Returns the length the whole line has, as snprintf does.  Nothing is
// written to any stream.
int32_t read_result_text(const read_result& r, char* out, int32_t size);

// The same line in a string.
std::string read_result_line(const read_result& r);
