// Any picture img2vexa reads, known by its content, read row by row from a
// source of bytes: the one place that tells the formats apart and hands
// each to its reader (png_bridge.h, jpeg_reader.h, gif_reader.h,
// webp_reader.h, bmp_reader.h, heif_reader.h).
//
//     picture_rows rows;
//     rows.on_size = [](uint32_t w, uint32_t h, bool may_reduce) { return 1; };  // 0: stop
//     rows.on_pixels = [](uint32_t y, uint32_t x, uint32_t n, const uint16_t* rgba) { ... };
//     read_result r;
//     if (!picture_read(source, "photo.jpg", rows, &r))
//         tool_report(r);  // "photo.jpg is a truncated JPEG"
//
// picture_read_run reads a picture into a picture run (picture.h) made once
// its size is known, as img2vexa and the studio's core do.
//
// Before any reader runs, a picture is refused when its source is empty or
// cannot be read, when its first bytes are no format known here, and once
// its size is known when it has no pixels or more than READ_MAX_PIXELS
// (read_limits.h); each refusal a result whose line names the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "picture.h"
#include "read_result.h"

// A source of bytes: up to n bytes into buf, the count (0 at the end), -1
// when the read fails (errno saying why).
using picture_read_fn = std::function<int32_t(uint8_t* buf, int32_t n)>;

enum class picture_format : uint8_t { png, jpeg, gif, webp, bmp, heic, avif };

// The format's name, in small letters: "png", "jpeg", "gif", ...
const char* picture_format_name(picture_format format);

// The most first bytes picture_format_of looks at (an ISO BMFF file's ftyp
// box names its brands there).
constexpr std::size_t PICTURE_HEAD = 64;

// The format that a file's first n bytes (up to PICTURE_HEAD of them) show,
// or none.
std::optional<picture_format> picture_format_of(const uint8_t* head, std::size_t n);

// The most pixels that on_pixels and on_rows are handed at once.
constexpr uint32_t PICTURE_PIECE = 4096;

// What a reading hands on.  Only on_size and on_pixels must be set.
struct picture_rows {
    // Of a picture of many frames (an animation), the one to read, from 1;
    // of a picture of one frame, a frame past 1 is refused (no_such_frame).
    uint32_t frame = 1;
    // Where set, the picture's EXIF block, where its file has one, before
    // on_size: the TIFF structure (from "II*\0" or "MM\0*"), any "Exif\0\0"
    // before it left out.
    std::function<void(const uint8_t* data, std::size_t n)> on_exif;
    // Once, before any row, with the picture's size as stored: the
    // reduction its rows are to come at, 1, or where may_reduce 1, 2, 4
    // or 8 (the rows are then ceil(width / r) pixels, ceil(height / r) of
    // them); 0 stops the reading (it then ends with read_status::stopped).
    std::function<int(uint32_t width, uint32_t height, bool may_reduce)> on_size;
    // Row y (from 0, in order) in pieces from x = 0, n pixels of R, G, B, A,
    // each the stored value scaled exactly to 16 bits, alpha 65535 where the
    // file has none; n at most PICTURE_PIECE.
    std::function<void(uint32_t y, uint32_t x, uint32_t n, const uint16_t* rgba)> on_pixels;
    // Where set, narrow rows may come count whole rows at once from row y,
    // at most PICTURE_PIECE pixels in all.
    std::function<void(uint32_t y, uint32_t count, const uint16_t* rgba)> on_rows;
    // Where set, a PNG's rows come as stored in place of RGBA (the three
    // hooks of png_rows.h: on_format once, then on_stored, and on_spaced for
    // an interlaced picture's passes when set).
    std::function<void(const picture_stored_format& format, std::size_t row_bytes)> on_format;
    std::function<void(uint32_t y, uint32_t count, const uint8_t* rows)> on_stored;
    std::function<void(uint32_t y, uint32_t x0, uint32_t dx, uint32_t n, const uint8_t* row)> on_spaced;
};

// Reads the picture of read (from its first byte), printing nothing.  True
// when the whole picture was read (*r ok); false with *r saying why: empty,
// cannot_read, not_a_picture, no_pixels, too_large, stopped,
// no_such_frame, or its reader's refusal.  r may be null.
bool picture_read(const picture_read_fn& read, const char* name, const picture_rows& rows, read_result* r);

// Reads the picture (opt's frame of it) into *run, made under opt once the
// size is known (its rows as stored where opt's levels are the picture's
// greys).  Where opt's orientation is 0, the run's is the one the picture's
// EXIF block gives (exif_orientation.h), 1 where it has none; otherwise
// opt's.  True when
// every row is in; finishing it is the caller's (picture_run::finish).
bool picture_read_run(const picture_read_fn& read, const char* name, const picture_options& opt,
                      std::optional<picture_run>* run, read_result* r);
// The same, the run's size chosen once the picture's is known: size_for is
// handed the picture's width and height and opt's copy, whose width and
// height it may set (vexascreen load: a picture at its own size).
using picture_size_for_fn = std::function<void(uint32_t width, uint32_t height, picture_options* opt)>;
bool picture_read_run_sized(const picture_read_fn& read, const char* name, const picture_options& opt,
                            const picture_size_for_fn& size_for, std::optional<picture_run>* run, read_result* r);
