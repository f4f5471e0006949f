// WebP through libwebp: the container read by the demuxer (its size, its
// frames, its EXIF chunk), a still picture decoded by WebPDecode, an
// animation's frames composed by the animation decoder.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <webp/decode.h>
#include <webp/demux.h>

#include "read_limits.h"
#include "webp_reader.h"

namespace {

// Lets a unique_ptr release the demuxer through libwebp on every early return; unique_ptr never
// calls it for null, so a failed open needs no care.
struct demux_deleter {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};
struct anim_deleter {
    void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};

// A decoder's status as the result.
read_result webp_failure(const char* name, VP8StatusCode status)
{
    // Missing data and failed allocation keep their own statuses. All the rest count as damaged,
    // and an unsupported feature differs from bad image data only in the detail text.
    switch (status) {
    case VP8_STATUS_NOT_ENOUGH_DATA: return read_failed(read_status::truncated, name, "WebP");
    case VP8_STATUS_OUT_OF_MEMORY: return read_failed(read_status::out_of_memory, name);
    default: break;
    }
    read_result r = read_failed(read_status::damaged, name, "WebP");
    read_set_detail(&r, "%s", status == VP8_STATUS_UNSUPPORTED_FEATURE ? "a feature libwebp does not read"
                                                                          : "its image data cannot be decoded");
    return r;
}

// Rows of 8-bit RGBA onto 16 bits, in order.
void hand_rows(const uint8_t* rgba, std::size_t stride, uint32_t width, uint32_t height, const decoded_rows& rows)
{
    // One row buffer serves the whole picture, so on_row has to use or copy the samples before it
    // returns.
    std::vector<uint16_t> out(static_cast<std::size_t>(width) * 4);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = rgba + y * stride;
        // Multiplying by 257 repeats the byte in both halves of the 16 bits, so the range is
        // filled exactly: 0 stays 0, 128 becomes 32896 and 255 becomes 65535.
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<uint16_t>(in[i] * 257);
        rows.on_row(y, out.data());
    }
}

}  // namespace

// Every limit is checked from the container before on_exif and on_size are called, and decoding
// starts only after on_size agrees. Rows go out once the whole picture or frame is decoded, so a
// decoding failure can follow on_size but never a part of the rows.
bool webp_read_rows(const decoded_read_fn& read, const char* name, const decoded_rows& rows, read_result* r)
{
    std::vector<uint8_t> bytes;
    if (!decoded_read_all(read, name, &bytes, r))
        return false;
    // This only points into bytes, as do the demuxer and the animation decoder, so bytes must stay
    // unchanged and outlive both. Being declared first, it is destroyed last.
    const WebPData data{bytes.data(), bytes.size()};
    WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
    const std::unique_ptr<WebPDemuxer, demux_deleter> demux(WebPDemuxPartial(&data, &state));
    if (demux == nullptr || state == WEBP_DEMUX_PARSE_ERROR) {
        *r = read_failed(state == WEBP_DEMUX_PARSING_HEADER ? read_status::truncated : read_status::damaged, name, "WebP");
        read_set_detail(r, "%s", "its container cannot be read");
        return false;
    }
    // The header was parsed but the file ends before its last frame is complete.
    if (state != WEBP_DEMUX_DONE) {
        *r = read_failed(read_status::truncated, name, "WebP");
        return false;
    }
    const uint32_t width = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
    const uint32_t height = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
    const uint32_t frames = WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT);
    const bool animated = (WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & ANIMATION_FLAG) != 0;
    if (rows.frame > frames) {
        *r = decoded_no_frame(name, frames, rows.frame);
        return false;
    }
    // Widened before multiplying: in 32 bits, 65536 x 65536 would wrap to 0 and pass the limit.
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    if (pixels > READ_MAX_PIXELS) {
        *r = read_too_large(name, width, height, (std::to_string(READ_MAX_PIXELS) + " pixels").c_str());
        return false;
    }
    if (pixels * (animated ? 12 : 6) > READ_MAX_MEMORY) {
        *r = read_too_much_memory(name);
        return false;
    }
    // Reaching frame N means composing all the frames before it, so 1000 x 1000 pixels at frame 30
    // count as 30,000,000. A still picture has no such cost.
    if (animated && pixels * rows.frame > DECODED_MAX_WORK) {
        *r = read_too_large(name, width, height,
                            (std::to_string(DECODED_MAX_WORK) + " pixels over the frames up to the one read").c_str());
        return false;
    }

    if (rows.on_exif) {
        WebPChunkIterator chunk;
        if (WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk)) {
            const uint8_t* exif = chunk.chunk.bytes;
            std::size_t n = chunk.chunk.size;
            // Some files put the JPEG-style prefix before the EXIF data. It is dropped, so a
            // 20-byte chunk with it is handed on as 14 bytes; the length test comes first to keep
            // memcmp inside a short chunk.
            if (n >= 6 && std::memcmp(exif, "Exif\0\0", 6) == 0)
                exif += 6, n -= 6;
            rows.on_exif(exif, n);
            WebPDemuxReleaseChunkIterator(&chunk);
        }
    }
    if (!rows.on_size(width, height)) {
        *r = read_failed(read_status::stopped, name);
        return false;
    }

    if (!animated) {
        WebPDecoderConfig config;
        WebPInitDecoderConfig(&config);
        // Set after the init, which resets the whole config; hand_rows relies on four bytes a
        // pixel in this order.
        config.output.colorspace = MODE_RGBA;
        const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
        if (status != VP8_STATUS_OK) {
            *r = webp_failure(name, status);
            return false;
        }
        const WebPRGBABuffer& out = config.output.u.RGBA;
        // on_size has already announced the canvas size, and hand_rows reads that many pixels, so
        // an image of another size must be refused before its buffer is read.
        if (static_cast<uint32_t>(config.output.width) != width || static_cast<uint32_t>(config.output.height) != height) {
            WebPFreeDecBuffer(&config.output);
            *r = read_failed(read_status::damaged, name, "WebP");
            read_set_detail(r, "%s", "its image is not the size its header gives");
            return false;
        }
        hand_rows(out.rgba, static_cast<std::size_t>(out.stride), width, height, rows);
        WebPFreeDecBuffer(&config.output);
        return true;
    }

    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const std::unique_ptr<WebPAnimDecoder, anim_deleter> anim(WebPAnimDecoderNew(&data, &options));
    if (anim == nullptr) {
        *r = read_failed(read_status::damaged, name, "WebP");
        read_set_detail(r, "%s", "its animation cannot be decoded");
        return false;
    }
    uint8_t* canvas = nullptr;
    // Frames can depend on what earlier ones left on the canvas, so each is decoded in turn and
    // only the last is kept.
    for (uint32_t k = 1; k <= rows.frame; ++k) {
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(anim.get(), &canvas, &timestamp)) {
            *r = read_failed(read_status::damaged, name, "WebP");
            read_set_detail(r, "frame %lu cannot be decoded", static_cast<unsigned long>(k));
            return false;
        }
    }
    // The canvas belongs to the decoder and is valid only while anim lives and no further frame is
    // fetched. Its rows are packed, hence a stride of width * 4.
    hand_rows(canvas, static_cast<std::size_t>(width) * 4, width, height, rows);
    return true;
}
