// GIF through giflib's record reader: the file's records one by one, each
// frame's rows decoded straight onto the canvas (giflib's DGifSlurp, which
// holds every frame, is not used).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gif_lib.h>

#include "gif_reader.h"
#include "read_limits.h"

namespace {

struct memory_source {
    const uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

// Gives giflib what is left when it asks for more, and the short count tells it of the end. Since
// take is at most size - at, at never passes size and the subtraction cannot wrap.
int read_bytes(GifFileType* gif, GifByteType* buf, int n)
{
    auto* src = static_cast<memory_source*>(gif->UserData);
    const std::size_t take = std::min(static_cast<std::size_t>(n > 0 ? n : 0), src->size - src->at);
    std::memcpy(buf, src->data + src->at, take);
    src->at += take;
    return static_cast<int>(take);
}

// giflib's error as the result: a file that ends early (giflib asked for
// more than was left) is truncated, the rest damaged in giflib's words.
read_result gif_failure(const char* name, int code, const memory_source& src)
{
    // An error met with every byte consumed also counts as truncation, whatever code giflib gives.
    if (code == D_GIF_ERR_READ_FAILED || code == D_GIF_ERR_EOF_TOO_SOON || src.at == src.size)
        return read_failed(read_status::truncated, name, "GIF");
    if (code == D_GIF_ERR_NOT_ENOUGH_MEM)
        return read_failed(read_status::out_of_memory, name);
    read_result r = read_failed(read_status::damaged, name, "GIF");
    decoded_set_reason(&r, GifErrorString(code));
    return r;
}

struct gif_closer {
    void operator()(GifFileType* gif) const
    {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};

// The rows of a frame in the order an interlaced one stores them: row i of
// the file is row interlaced_row(i) of the frame.
uint32_t interlaced_row(uint32_t i, uint32_t height)
{
    // Each pass has its first row and its step. For height 10 the passes hold 2, 1, 2 and 5 rows;
    // i = 4 passes over the first two, leaving 1, and gives row 2 + 1 * 4 = 6.
    static const uint32_t START[4] = {0, 4, 2, 1}, STEP[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        const uint32_t rows = height > START[pass] ? (height - START[pass] + STEP[pass] - 1) / STEP[pass] : 0;
        if (i < rows)
            return START[pass] + i * STEP[pass];
        i -= rows;
    }
    return height;  // not reached for i < height
}

}  // namespace

// Plays the frames onto one canvas up to the one asked for, since a frame may cover only part of
// the screen and show earlier ones through. Rows go out only after that frame is complete, so a
// failure can follow on_size but not a row.
bool gif_read_rows(const decoded_read_fn& read, const char* name, const decoded_rows& rows, read_result* r)
{
    std::vector<uint8_t> bytes;
    if (!decoded_read_all(read, name, &bytes, r))
        return false;
    memory_source src{bytes.data(), bytes.size()};
    int err = 0;
    // Declared after src and bytes, so each early return closes the decoder before the memory it
    // reads from goes.
    std::unique_ptr<GifFileType, gif_closer> gif(DGifOpen(&src, read_bytes, &err));
    if (gif == nullptr) {
        *r = gif_failure(name, err, src);
        return false;
    }
    const uint32_t width = static_cast<uint32_t>(std::max(gif->SWidth, 0));
    const uint32_t height = static_cast<uint32_t>(std::max(gif->SHeight, 0));
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    if (pixels > READ_MAX_PIXELS) {
        *r = read_too_large(name, width, height, (std::to_string(READ_MAX_PIXELS) + " pixels").c_str());
        return false;
    }
    // Eight bytes a pixel: four for the canvas and up to four for saved, when a frame covering the
    // whole screen must be restored.
    if (pixels * 8 > READ_MAX_MEMORY) {
        *r = read_too_much_memory(name);
        return false;
    }

    // Asked before the canvas is allocated, so a caller that stops here does not pay for it.
    if (!rows.on_size(width, height)) {
        *r = read_failed(read_status::stopped, name);
        return false;
    }

    // The canvas, R, G, B, A a pixel, transparent at the start.
    std::vector<uint8_t> canvas(static_cast<std::size_t>(pixels) * 4, 0);
    std::vector<uint8_t> saved;  // what a frame of disposal 3 covered
    std::vector<GifPixelType> line;
    // Holds the graphic control values for the next frame; these defaults apply to a frame that
    // has no such extension.
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    uint32_t frame = 0;
    uint64_t work = 0;
    bool done = false;
    while (!done) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        // Only a cut between records is forgiven; one inside an extension or a frame's rows fails
        // below, even after whole frames.
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
            // A file cut after whole frames has as many as it shows.
            if (frame > 0 && (gif->Error == D_GIF_ERR_READ_FAILED || gif->Error == D_GIF_ERR_EOF_TOO_SOON))
                break;
            *r = gif_failure(name, gif->Error, src);
            return false;
        }
        switch (type) {
        case EXTENSION_RECORD_TYPE: {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) {
                *r = gif_failure(name, gif->Error, src);
                return false;
            }
            // The block's first byte is its length; the graphic control fields need 4 bytes after
            // it.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr && ext[0] >= 4)
                DGifExtensionToGCB(ext[0], ext + 1, &gcb);
            // All sub-blocks must be read, even those of no interest, or the next record type
            // would be taken from the middle of the extension.
            while (ext != nullptr) {
                if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) {
                    *r = gif_failure(name, gif->Error, src);
                    return false;
                }
            }
            break;
        }
        case IMAGE_DESC_RECORD_TYPE: {
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
                *r = gif_failure(name, gif->Error, src);
                return false;
            }
            ++frame;
            const GifImageDesc& d = gif->Image;
            const uint32_t fw = static_cast<uint32_t>(std::max(d.Width, 0));
            const uint32_t fh = static_cast<uint32_t>(std::max(d.Height, 0));
            // Counts the frame's full area, off-screen parts included, as every row is decoded. At
            // 1000 by 1000 pixels, 1073 frames fit in DECODED_MAX_WORK and the 1074th is refused
            // before its rows are read.
            work += static_cast<uint64_t>(fw) * fh;
            if (work > DECODED_MAX_WORK) {
                *r = read_too_large(name, fw, fh,
                                    (std::to_string(DECODED_MAX_WORK) + " pixels over the frames up to the one read").c_str());
                return false;
            }
            // A frame's own colour table goes before the screen's.
            const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
            if (map == nullptr) {
                *r = read_failed(read_status::damaged, name, "GIF");
                read_set_detail(r, "frame %lu has no colour table", static_cast<unsigned long>(frame));
                return false;
            }
            // On a screen 100 wide, a frame at left 90 and 20 wide gets x0 = 90 and x1 = 100, so
            // only its first 10 pixels are drawn. A frame starting past the edge gets x0 = x1 and
            // draws nothing.
            const uint32_t left = static_cast<uint32_t>(std::max(d.Left, 0));
            const uint32_t top = static_cast<uint32_t>(std::max(d.Top, 0));
            // The part of the frame on the screen.
            const uint32_t x0 = std::min(left, width), x1 = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{left} + fw, width));
            const uint32_t y0 = std::min(top, height), y1 = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{top} + fh, height));
            const bool last = frame == rows.frame;
            // A frame wholly off the screen covers nothing to save or put
            // away.
            const bool covers = x1 > x0 && y1 > y0;
            // Must be copied before any row is drawn, as the drawing overwrites it. The rows are
            // packed without gaps, x1 - x0 pixels each, and the restore below relies on the same
            // layout. The frame asked for is never put away, so it needs no copy.
            if (!last && covers && gcb.DisposalMode == DISPOSE_PREVIOUS) {
                saved.resize(static_cast<std::size_t>(x1 - x0) * (y1 - y0) * 4);
                for (uint32_t y = y0; y < y1; ++y)
                    std::memcpy(saved.data() + static_cast<std::size_t>(y - y0) * (x1 - x0) * 4,
                                canvas.data() + (static_cast<std::size_t>(y) * width + x0) * 4,
                                static_cast<std::size_t>(x1 - x0) * 4);
            }
            line.resize(fw);
            for (uint32_t i = 0; i < fh; ++i) {
                // Rows off the screen are decoded too: the compressed data is one stream, and the
                // following rows and records come after it.
                if (fw > 0 && DGifGetLine(gif.get(), line.data(), static_cast<int>(fw)) == GIF_ERROR) {
                    *r = gif_failure(name, gif->Error, src);
                    return false;
                }
                const uint32_t y = top + (d.Interlace ? interlaced_row(i, fh) : i);
                if (y < y0 || y >= y1)
                    continue;
                uint8_t* out = canvas.data() + (static_cast<std::size_t>(y) * width + x0) * 4;
                for (uint32_t x = x0; x < x1; ++x, out += 4) {
                    const int index = line[x - left];
                    // A transparent pixel leaves the canvas as it was, alpha included.
                    // NO_TRANSPARENT_COLOR is negative, so it matches no index.
                    if (index == gcb.TransparentColor)
                        continue;
                    if (index < map->ColorCount) {
                        const GifColorType& c = map->Colors[index];
                        out[0] = c.Red, out[1] = c.Green, out[2] = c.Blue;
                    } else {
                        out[0] = out[1] = out[2] = 0;  // past the table: black, as viewers show it
                    }
                    out[3] = 255;
                }
            }
            // The frame asked for stays on the canvas as shown; its disposal would erase it, and
            // later records are not read.
            if (last) {
                done = true;
                break;
            }
            // Put away by its disposal before the next frame.
            if (covers && (gcb.DisposalMode == DISPOSE_BACKGROUND || gcb.DisposalMode == DISPOSE_PREVIOUS)) {
                for (uint32_t y = y0; y < y1; ++y) {
                    uint8_t* row = canvas.data() + (static_cast<std::size_t>(y) * width + x0) * 4;
                    const std::size_t n = static_cast<std::size_t>(x1 - x0) * 4;
                    // Background disposal clears to transparent, not to the screen's background
                    // colour.
                    if (gcb.DisposalMode == DISPOSE_BACKGROUND)
                        std::memset(row, 0, n);
                    else
                        std::memcpy(row, saved.data() + static_cast<std::size_t>(y - y0) * n, n);
                }
            }
            // Control values serve one frame. They are reset only here because the disposal above
            // still needs them.
            gcb = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
            break;
        }
        case TERMINATE_RECORD_TYPE:
            if (frame == 0) {
                *r = read_failed(read_status::no_pixels, name);
                return false;
            }
            done = true;
            break;
        default:
            break;
        }
        if (done && frame < rows.frame)
            break;
    }
    // The file ended before the frame asked for: frame 5 of a file of 3 is refused with both
    // numbers.
    if (frame < rows.frame) {
        *r = decoded_no_frame(name, frame, rows.frame);
        return false;
    }
    // Closed before bytes is emptied, because src still points into it.
    gif.reset();
    bytes = {};

    std::vector<uint16_t> out(static_cast<std::size_t>(width) * 4);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = canvas.data() + static_cast<std::size_t>(y) * width * 4;
        // 257 maps 0 to 0 and 255 to 65535 exactly, for alpha as for the colours.
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<uint16_t>(in[i] * 257);
        rows.on_row(y, out.data());
    }
    return true;
}
