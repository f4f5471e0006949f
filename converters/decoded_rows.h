// What the readers of whole-file formats (GIF, WebP, BMP, HEIC and AVIF:
// gif_reader.h, webp_reader.h, bmp_reader.h, heif_reader.h) hand on, and
// the one way they take in a file: whole, into memory, since each library
// decodes from memory.  picture_input.cpp cuts the rows into pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "read_result.h"

// A source of bytes: up to n bytes into buf, the count (0 at the end), -1
// when the read fails (errno saying why).
using decoded_read_fn = std::function<int32_t(uint8_t* buf, int32_t n)>;

// The most pixels that the frames decoded to reach the one read (of an
// animation) may cover together.
constexpr uint64_t DECODED_MAX_WORK = 1ull << 30;

struct decoded_rows {
    // Of a picture of many frames, the one to read, from 1.
    uint32_t frame = 1;
    // Where set, the picture's EXIF block (the TIFF structure), before
    // on_size.
    std::function<void(const uint8_t* data, std::size_t n)> on_exif;
    // Once, before any row, with the picture's size; false stops the
    // reading (the reader then returns false, with read_status::stopped
    // unless the caller's result says otherwise).
    std::function<bool(uint32_t width, uint32_t height)> on_size;
    // Then rows 0 to height - 1 in order, each width pixels of R, G, B, A,
    // each sample scaled exactly to 16 bits (8-bit v as v * 257), alpha
    // 65535 where the file has none.
    std::function<void(uint32_t y, const uint16_t* rgba)> on_row;
};

// From read into buf, from *have on, until *have is want or the source
// ends.  False with *r saying why when a read fails (cannot_read, errno's
// reason).
bool decoded_read_up_to(const decoded_read_fn& read, const char* name, uint8_t* buf, std::size_t want,
                        std::size_t* have, read_result* r);

// The whole of read into *bytes.  False with *r saying why: cannot_read
// (errno's reason), or too_much_memory past READ_MAX_MEMORY bytes.
bool decoded_read_all(const decoded_read_fn& read, const char* name, std::vector<uint8_t>* bytes, read_result* r);

// A library's reason as the detail of *r: one line, each control
// character (a newline among them) a space, trailing spaces and full stops
// left out; "it cannot be read" where the library gives none.
void decoded_set_reason(read_result* r, const char* reason);

// "NAME has N frames (no frame K)": the refusal of a frame past the last.
read_result decoded_no_frame(const char* name, uint32_t frames, uint32_t asked);
