// The PNG row reader's pull side: the file's bytes walked chunk by chunk
// (chunk_walk), its image data inflated (image_data), and the bytes libpng
// asks for given to it, the file's own around the image data and the view
// of the inflated rows in its place (image_data_view), or empty IDAT chunks
// where the reader unfilters the rows itself.
//
//     reader r(source);
//     png_set_read_fn(png, &r, pull_bytes);   // pull_bytes calls r.pull(out, n)
//     r.prime(first_row_bytes);               // before libpng makes its row buffers
//     r.own_row_ready(y, stride);             // the reader's own rows: row y's data inflated
//
// Every byte is walked before libpng sees it, so that a file cut short and
// a bad checksum are told apart from other damage.  The first fault found is
// the one told (fail), except that after damage the rest of the file is
// walked (walk_the_rest), so that a cut or a bad checksum further on is told
// in its place, as when the whole file is walked before it is decoded.
//
// libpng, inflating a stream that goes on past its rows, would inflate all
// of it and pass over a stream whose end is damaged or missing where its
// chunks happen to split it; here one byte of output past the rows is
// damage, the stream must end well within its run of IDAT chunks, and its
// Adler-32 is checked before libpng is given the view's.  A fault in the
// stream is told once the rows before it are handed on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include <png.h>

#include "png_chunks.h"
#include "png_fault.h"
#include "png_image_data.h"
#include "png_interlace.h"
#include "png_memory.h"
#include "png_rows.h"
#include "png_samples.h"

namespace png_detail {

// The stored row, filter byte included, up to which the reader unfilters a
// plain picture's rows itself (png_rows_path::automatic): below it
// libpng's cost for each row (an inflate call on its stored blocks, the
// row's copies and the calls between) outweighs the row's pixels.
constexpr std::size_t OWN_ROWS_MAX_BYTES = 256;

// The bytes asked of the source at once: FIRST_BLOCK at first, and twice
// as many after each reading that gave all that was asked, up to
// INPUT_BLOCK; the buffer is as large as the request.  A small file is read
// into a small buffer, a large one in large blocks.
constexpr int32_t FIRST_BLOCK = 1 << 10;
constexpr int32_t INPUT_BLOCK = 1 << 16;

struct reader {
    reader(const png_rows_read_fn& source) : read(source), data(&memory) {}
    ~reader()
    {
        if (png != nullptr)
            png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
    reader(const reader&) = delete;
    reader& operator=(const reader&) = delete;

    const png_rows_read_fn& read;
    std::unique_ptr<uint8_t[]> input;  // made as it is first filled, and remade larger as the requests grow
    int32_t asked = 0;                 // the bytes asked of the source last, and input's size
    bool filled = false;               // and all of them given
    std::size_t at = 0, end = 0;       // the unread part of input
    bool source_ended = false;
    memory_note memory;
    chunk_walk walk;
    image_data data;
    image_data_view view;
    bool view_left = false;  // the file's own bytes again after the view's
    // The rows read here rather than by libpng (read_own_rows): libpng is
    // shown each IDAT chunk as an empty one that it leaves to the reader
    // (own_checksum_left: the bytes of that empty chunk's checksum still to
    // give it), and reads the chunks around them.
    bool own_rows = false;
    std::size_t own_checksum_left = 0;
    uint64_t own_piece = 0;  // libpng's IDAT read size
    uint64_t own_reach = 0;  // the rows' bytes that libpng would have by the row last made
    bool own_adler = false;  // and their Adler-32
    png_rows_path path = png_rows_path::automatic;
    fault fail;
    std::exception_ptr thrown;
    png_structp png = nullptr;
    png_infop info = nullptr;
    picture pic;
    std::vector<uint8_t> stored;    // a stored row (a pass's row at its start, as libpng puts it)
    std::vector<uint8_t> prior;     // the row above, unfiltered, where the rows are read here
    interlaced_passes passes;       // an interlaced picture's passes
    std::vector<uint16_t> rgba;     // a row, or a piece of one, as it is handed on; or rows for on_rows
    uint32_t gathered = 0, gathered_from = 0;  // those rows: how many, from which
    std::vector<uint8_t> gathered_stored;      // and as stored

    // The first problem is the one told (the walk after damage excepted).
    void failed(failure kind, const char* what = "")
    {
        if (fail.kind == failure::none)
            fail.set(kind, what);
    }

    // More bytes into input, which holds nothing unread: false at the
    // source's end or a read error (end noted, or the failure set), or
    // without the memory.  Never throws: it runs under libpng.
    bool refill();

    // The eight bytes of the signature.
    bool signature();

    // The walk's verdict on bytes walked (the image data's is asked for
    // apart).
    bool walked(const uint8_t* p, std::size_t n);

    // The image data's verdict: false, the failure set, once it has failed.
    bool data_sound();

    // The next bytes of the file walked, to the end of the part of a chunk
    // being walked at most; false at damage, a cut or a read error.
    bool walk_on();

    // The file's own bytes for libpng, walked: up to the first IDAT
    // chunk's header, and again after the image data.
    bool pull_file(uint8_t* out, std::size_t n);

    // The image data from here on inflated and handed to libpng through
    // the view, the header in out now that of its first chunk.
    bool begin_view(uint8_t* header);

    // The reader's own rows: row y's stored bytes (filter byte first) wait
    // in the output once as much has been inflated as libpng would have
    // been handed of the view to read that row (image_data_view::reach),
    // the last row once the stream has ended well.  False at the failure
    // that stops libpng's reading there.
    bool own_row_ready(uint32_t y, std::size_t stride);

    // More of the image data: what is pending inflated, or else more of the
    // file walked.  False at a cut, at damage the walk finds, or where the
    // file has ended (IEND walked) with the stream short of its rows.
    bool more_data();

    // The image data brought in (more_data) until enough() holds, its
    // soundness asked before each step: false at the first failure.  The
    // one loop by which the rows wait for their data (prime, own_row_ready).
    template <typename Enough>
    bool inflate_until(const Enough& enough)
    {
        while (!enough()) {
            if (!data_sound() || !more_data())
                return false;
        }
        return true;
    }

    // The image data inflated ahead until want bytes of rows wait, before
    // libpng makes its buffers for rows of the picture's width: a file that
    // states a width its data does not fill is refused for that before
    // they are made.  The output grows as the rows come.
    bool prime(uint64_t want);

    // n bytes of the view for libpng, the file's image data inflated as
    // they are needed, and the stream's end settled before libpng is given
    // its Adler-32.  A fault in the image data is told once the rows before
    // it have been handed on: libpng's own reading of them (a bad filter, a
    // palette entry past the palette) tells a fault there first.  How far
    // the file has been walked then does not hang on the pieces the source
    // gives.
    bool pull_view(uint8_t* out, std::size_t n);

    // n bytes for libpng.
    bool pull(uint8_t* out, std::size_t n);

    // After damage, the rest of the file walked to IEND: a cut or a bad
    // checksum there is told in its place.
    void walk_the_rest();
};

}  // namespace png_detail
