/*
 * Moves the file's bytes from the source through the chunk walk to libpng, and switches to
 * inflated rows where the image data begins. pull picks the side: pull_file copies walked file
 * bytes and passes the first IDAT header to begin_view, which starts the inflate and either opens
 * the view or leaves the rows to the reader. pull_view, prime and own_row_ready all bring in more
 * data through more_data, on the same input buffer and walk. A false result comes with a fault in
 * fail, except from refill at the source's end, where the caller decides what the end means.
 */
#include "png_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace png_detail {

bool reader::refill()
{
    if (source_ended)
        return false;
    // Twice as many as the last time where the source gave all it was
    // asked for then.
    const int32_t ask = asked == 0 ? FIRST_BLOCK : filled ? std::min(2 * asked, INPUT_BLOCK) : asked;
    // The old buffer can be dropped because nothing in it is unread. Requests go 1024, 2048 and so
    // on to 65536; if 1500 bytes answer a request for 2048, the next asks for 2048 again.
    if (ask != asked) {
        input.reset(new (std::nothrow) uint8_t[static_cast<std::size_t>(ask)]);
        if (input == nullptr) {
            memory.refused = true;
            failed(failure::no_memory);
            return false;
        }
        asked = ask;
    }
    at = end = 0;
    int32_t got;
    try {
        got = read(input.get(), ask);
    } catch (...) {
        // Kept for later, since an exception must not unwind through libpng's C frames.
        thrown = std::current_exception();
        failed(failure::thrown);
        return false;
    }
    if (got < 0 || got > ask) {
        failed(failure::read_error);
        return false;
    }
    if (got == 0) {
        source_ended = true;
        return false;
    }
    filled = got == ask;
    at = 0;
    end = static_cast<std::size_t>(got);
    return true;
}

bool reader::signature()
{
    uint8_t sig[8];
    for (std::size_t have = 0; have < 8;) {
        if (at == end && !refill()) {
            // Takes effect just where the source ended early: failed keeps the first fault, so a
            // read error or a refused buffer set by refill stands. The same holds for truncated in
            // walk_on and pull_file.
            failed(failure::not_png);
            return false;
        }
        const std::size_t k = std::min(8 - have, end - at);
        std::memcpy(sig + have, input.get() + at, k);
        at += k;
        have += k;
    }
    if (png_sig_cmp(sig, 0, 8) != 0) {
        failed(failure::not_png);
        return false;
    }
    return true;
}

bool reader::walked(const uint8_t* p, std::size_t n)
{
    switch (walk.feed(p, n, data.started() ? &data : nullptr)) {
    case chunk_walk::NO_NAME: failed(failure::no_name); return false;
    case chunk_walk::BAD_CHECKSUM: failed(failure::bad_checksum, walk.type()); return false;
    case chunk_walk::GOING:
    case chunk_walk::ENDED: break;
    }
    return true;
}

bool reader::data_sound()
{
    const char* why = data.failure();
    if (why == nullptr)
        return true;
    char what[96];
    if (why == image_data::TOO_MUCH)
        std::snprintf(what, sizeof what, "image data beyond its %lu rows", static_cast<unsigned long>(pic.height));
    else if (why == image_data::NOT_ENOUGH)
        std::snprintf(what, sizeof what, "%s", why);
    else
        std::snprintf(what, sizeof what, "IDAT: %s", why);
    failed(why == image_data::NO_MEMORY ? failure::no_memory : failure::damaged, what);
    return false;
}

bool reader::walk_on()
{
    if (at == end && !refill()) {
        failed(failure::truncated);
        return false;
    }
    // Stopping at the end of the part lets pull_file halt exactly between two chunks, with the
    // next header still unread for libpng.
    const std::size_t k = std::min(end - at, walk.part_left());
    const uint8_t* p = input.get() + at;
    at += k;
    return walked(p, k);
}

bool reader::pull_file(uint8_t* out, std::size_t n)
{
    if (own_checksum_left > 0) {  // the empty IDAT chunk's checksum, not looked at
        const std::size_t k = std::min(n, own_checksum_left);
        std::memset(out, 0, k);
        own_checksum_left -= k;
        out += k, n -= k;
    }
    // The IDAT chunk that held the last of the rows, walked to its end
    // first.
    while (view.done() && !view_left && !walk.between_chunks()) {
        if (!walk_on() || !data_sound())
            return false;
    }
    view_left = view.done();
    // Asked before the loop, since feeding the header moves the walk on.
    const bool between = walk.between_chunks();
    for (std::size_t left = n; left > 0;) {
        if (at == end && !refill()) {
            failed(failure::truncated);
            return false;
        }
        const std::size_t k = std::min(left, end - at);
        const uint8_t* p = input.get() + at;
        at += k;
        if (!walked(p, k) || !data_sound())
            return false;
        std::memcpy(out + (n - left), p, k);
        left -= k;
    }
    // libpng reads a chunk's header whole: the first IDAT's becomes the
    // view's.
    if (between && n == 8 && walk.in_image_data() && !view.active() && !own_rows)
        return begin_view(out);
    return true;
}

bool reader::begin_view(uint8_t* header)
{
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (width == 0 || height == 0)
        return true;  // no IHDR before it: libpng says so
    const unsigned bits = static_cast<unsigned>(png_get_channels(png, info) * png_get_bit_depth(png, info));
    const uint64_t need =
        image_data_bytes(width, height, bits, png_get_interlace_type(png, info) != PNG_INTERLACE_NONE);
    if (!data.start(need)) {
        failed(failure::no_memory);
        return false;
    }
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    // At 8-bit RGB, a width of 85 gives 1 + 255 = 256 bytes and the reader's own rows; 86 gives
    // 259 and the view.
    const uint64_t stored_row = 1 + (static_cast<uint64_t>(width) * bits + 7) / 8;
    own_rows = !interlaced && (path == png_rows_path::own ||
                               (path == png_rows_path::automatic && stored_row <= OWN_ROWS_MAX_BYTES));
    uint32_t length = 0;
    if (own_rows) {
        // An empty IDAT chunk for libpng, which it leaves to the reader.
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, reinterpret_cast<png_const_bytep>("IDAT"), 1);
        png_set_read_user_chunk_fn(png, nullptr, [](png_structp, png_unknown_chunkp) { return 1; });
        own_checksum_left = 4;
    } else {
        length = view.begin(need);
    }
    // Just the length, high byte first, is replaced; the type after it stays IDAT. For the
    // reader's own rows the length is 0.
    for (int i = 0; i < 4; ++i)
        header[i] = static_cast<uint8_t>(length >> (24 - 8 * i));
    return true;
}

// The output must begin at row y, the rows above it already handed on, so that before plus the
// output's size counts all row bytes inflated. allow_output must already permit the bytes up to
// the reach, as a full output makes no progress. A fault met beyond the reach is not told with
// this row unless the reach takes in the Adler-32 or the row is the last.
bool reader::own_row_ready(uint32_t y, std::size_t stride)
{
    const uint64_t before = static_cast<uint64_t>(y) * stride;
    // A row that ends within the reach of the last one found has that
    // reach too (or less): found again only past it.
    if (before + stride > own_reach || own_adler) {
        own_reach = image_data_view::reach(data.need(), before + stride, own_piece, &own_adler);
    }
    const uint64_t reach = own_reach;
    const bool adler = own_adler, last = y + 1 == pic.height;
    const bool ready = inflate_until(
        [&] { return before + data.output_size() >= reach && ((!adler && !last) || data.settled()); });
    if (!ready)
        return false;
    return (!adler && !last) || data_sound();
}

bool reader::more_data()
{
    if (walk.done()) {
        failed(failure::damaged, image_data::NOT_ENOUGH);
        return false;
    }
    // Pending bytes go first: they are read where they lie, and walking on may refill the buffer
    // under them.
    if (data.pending())
        data.inflate_more();
    else if (!walk_on())
        return false;
    return true;
}

bool reader::prime(uint64_t want)
{
    // Raised before the wait, since an output held below want would fill up and the loop could not
    // finish.
    data.allow_output(static_cast<std::size_t>(want));
    return inflate_until([&] { return data.output_size() >= want; });
}

bool reader::pull_view(uint8_t* out, std::size_t n)
{
    for (std::size_t given = 0; given < n;) {
        if (data.output_size() == 0 && !data_sound())
            return false;
        given += view.give(out + given, n - given, data);
        if (given == n)
            break;
        // The view can end partway through a request, or show its end only on the request after
        // its last byte, with nothing given; either way the file's own bytes supply what is left.
        if (view.done())
            return pull_file(out + given, n - given);
        // More rows wanted, or the stream's end.  Its soundness is asked
        // above only once the rows inflated before a fault are given.
        if (!more_data())
            return false;
    }
    return true;
}

bool reader::pull(uint8_t* out, std::size_t n)
{
    return view.active() && !view.done() ? pull_view(out, n) : pull_file(out, n);
}

// Uses fail.set where other steps use failed, because here a later fault replaces the damage
// already noted. For the same reason refill's own failed call changes nothing, and the cause of
// its false is worked out again from source_ended, memory and thrown.
void reader::walk_the_rest()
{
    while (!walk.done()) {
        if (at == end && !refill()) {
            if (source_ended)
                fail.set(failure::truncated);
            else if (memory.refused)
                fail.set(failure::no_memory);
            else if (!thrown)
                fail.set(failure::read_error);
            return;
        }
        const std::size_t k = end - at;
        const uint8_t* p = input.get() + at;
        at = end;
        // Without data the chunks are walked for their names and checksums and nothing more is
        // inflated. Reaching ENDED leaves the earlier damage as the fault told.
        const chunk_walk::result result = walk.feed(p, k, nullptr);
        if (result == chunk_walk::ENDED)
            return;
        if (result == chunk_walk::NO_NAME)
            fail.set(failure::no_name);
        if (result == chunk_walk::BAD_CHECKSUM)
            fail.set(failure::bad_checksum, walk.type());
        if (result != chunk_walk::GOING)
            return;
    }
}

}  // namespace png_detail
