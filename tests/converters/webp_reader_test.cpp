// WebP pictures made here with libwebp's encoders, read through
// picture_input: a lossless picture with alpha pixel for pixel, a lossy one
// as libwebp itself decodes it, an animation's frames, the EXIF chunk
// handed on before the size, and the refusals; img2vexa on a WebP against
// the same pixels as a PNG.
#include <webp/decode.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include "decoded_fixture.h"

namespace {

std::string lossless(int width, int height, const std::vector<uint8_t>& rgba)
{
    uint8_t* out = nullptr;
    const size_t n = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out);
    std::string file(reinterpret_cast<const char*>(out), n);
    WebPFree(out);
    return file;
}

// An animation of the frames (each width x height RGBA), lossless.
std::string animated(int width, int height, const std::vector<std::vector<uint8_t>>& frames)
{
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder* enc = WebPAnimEncoderNew(width, height, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    int timestamp = 0;
    for (const auto& rgba : frames) {
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.use_argb = 1;
        picture.width = width;
        picture.height = height;
        WebPPictureImportRGBA(&picture, rgba.data(), width * 4);
        WebPAnimEncoderAdd(enc, &picture, timestamp, &config);
        WebPPictureFree(&picture);
        timestamp += 100;
    }
    WebPAnimEncoderAdd(enc, nullptr, timestamp, nullptr);
    WebPData data;
    WebPDataInit(&data);
    WebPAnimEncoderAssemble(enc, &data);
    std::string file(reinterpret_cast<const char*>(data.bytes), data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(enc);
    return file;
}

// The file with an EXIF chunk of these bytes.
std::string with_exif(const std::string& webp, const std::string& exif)
{
    const WebPData in{reinterpret_cast<const uint8_t*>(webp.data()), webp.size()};
    WebPMux* mux = WebPMuxCreate(&in, 1);
    const WebPData chunk{reinterpret_cast<const uint8_t*>(exif.data()), exif.size()};
    WebPMuxSetChunk(mux, "EXIF", &chunk, 1);
    WebPData out;
    WebPDataInit(&out);
    WebPMuxAssemble(mux, &out);
    std::string file(reinterpret_cast<const char*>(out.bytes), out.size);
    WebPDataClear(&out);
    WebPMuxDelete(mux);
    return file;
}

// width x height pixels of one colour, with a block of another at x, y.
std::vector<uint8_t> block(int width, int height, std::vector<uint8_t> ground, int bx, int by, int bw, int bh,
                           std::vector<uint8_t> colour)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool in = x >= bx && x < bx + bw && y >= by && y < by + bh;
            const auto& c = in ? colour : ground;
            out.insert(out.end(), c.begin(), c.end());
        }
    return out;
}

// A picture of every kind of pixel: colours and alphas changing at each.
std::vector<uint8_t> pattern(int width, int height)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.insert(out.end(), {static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 70), static_cast<uint8_t>(x * y * 9 + 3),
                                   static_cast<uint8_t>(255 - (x + y) * 20)});
    return out;
}

const std::vector<uint8_t> RED = {255, 0, 0, 255}, BLUE = {0, 0, 255, 255}, GREEN = {0, 255, 0, 255};

}  // namespace

TEST(webp_reader, LosslessAndLossyPicturesComeAsStored)
{
    const std::vector<uint8_t> rgba = pattern(5, 3);
    const picture_got got = read_picture(lossless(5, 3, rgba), "in.webp");
    ASSERT_TRUE(got.ok) << got.err;
    EXPECT_TRUE(got.in_order);
    EXPECT_EQ(got.width, 5u);
    EXPECT_EQ(got.height, 3u);
    EXPECT_EQ(got.rgba, widened(rgba));

    // Lossy: the pixels libwebp itself decodes, alpha 65535.
    const std::vector<uint8_t> photo = pattern(7, 6);
    uint8_t* out = nullptr;
    const size_t n = WebPEncodeRGBA(photo.data(), 7, 6, 28, 75, &out);
    const std::string lossy(reinterpret_cast<const char*>(out), n);
    WebPFree(out);
    int w = 0, h = 0;
    uint8_t* decoded = WebPDecodeRGBA(reinterpret_cast<const uint8_t*>(lossy.data()), lossy.size(), &w, &h);
    ASSERT_NE(decoded, nullptr);
    const std::vector<uint8_t> expected(decoded, decoded + 7 * 6 * 4);
    WebPFree(decoded);
    const picture_got lossy_got = read_picture(lossy, "in.webp");
    ASSERT_TRUE(lossy_got.ok) << lossy_got.err;
    EXPECT_EQ(lossy_got.rgba, widened(expected));
}

TEST(webp_reader, AnAnimationsFrameIsTheCanvasAtThatFrame)
{
    const std::vector<std::vector<uint8_t>> frames = {
        block(6, 4, RED, 0, 0, 0, 0, RED),
        block(6, 4, RED, 2, 1, 2, 2, BLUE),
        block(6, 4, RED, 4, 0, 2, 4, GREEN),
    };
    const std::string anim = animated(6, 4, frames);
    for (uint32_t k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const picture_got got = read_picture(anim, "in.webp", k);
        ASSERT_TRUE(got.ok) << got.err;
        EXPECT_EQ(got.width, 6u);
        EXPECT_EQ(got.rgba, widened(frames[k - 1]));
    }
    EXPECT_EQ(read_picture(anim, "in.webp", 4).err, "in.webp has 3 frames (no frame 4)");
    EXPECT_EQ(read_picture(lossless(5, 3, pattern(5, 3)), "in.webp", 2).err, "in.webp has 1 frame (no frame 2)");
    expect_img2vexa_as_png(anim, 6, 4, frames[1], {"-frame:2"});
}

TEST(webp_reader, TheExifChunkComesBeforeTheSizeWithoutItsPrefix)
{
    const std::string tiff("II*\0\x08\0\0\0\0\0", 10);
    const std::string still = lossless(5, 3, pattern(5, 3));
    for (const std::string& chunk : {"Exif" + std::string(2, '\0') + tiff, tiff}) {
        const picture_got got = read_picture(with_exif(still, chunk), "in.webp");
        ASSERT_TRUE(got.ok) << got.err;
        EXPECT_EQ(got.exif, tiff);
        EXPECT_TRUE(got.exif_before_size);
        EXPECT_EQ(got.rgba, widened(pattern(5, 3)));
    }
}

TEST(webp_reader, RefusesWhatItCannotReadWithOneLine)
{
    const std::string still = lossless(16, 16, pattern(16, 16));
    // The bitstream past its header (which the container's reader checks)
    // turned to junk.
    std::string junk_data = still;
    for (std::size_t i = 30; i < junk_data.size(); ++i)
        junk_data[i] = static_cast<char>(0xFF);
    // A 1 x 1 animation whose canvas is said to be larger: the width and
    // height (less one) are the VP8X chunk's last six bytes.
    const std::string small = animated(1, 1, {RED, BLUE});
    const auto canvas = [&](uint32_t w, uint32_t h) {
        std::string f = small;
        for (int i = 0; i < 3; ++i) {
            f[24 + static_cast<std::size_t>(i)] = static_cast<char>((w - 1) >> (8 * i));
            f[27 + static_cast<std::size_t>(i)] = static_cast<char>((h - 1) >> (8 * i));
        }
        return f;
    };
    const struct {
        const char* what;
        std::string webp;
        std::string line;
    } cases[] = {
        {"cut in its image data", still.substr(0, still.size() / 2), "in.webp is a truncated WebP"},
        {"cut in its header", still.substr(0, 14), "in.webp is a truncated WebP"},
        {"a bad bitstream", junk_data, "in.webp is a damaged WebP: its image data cannot be decoded"},
        {"a canvas past the pixels", canvas(20000, 20000), "in.webp is too large: 20000 x 20000 pixels (at most 268435456 pixels)"},
        {"a canvas past the memory", canvas(8000, 8000), "in.webp needs more than 256 MiB to read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const picture_got got = read_picture(c.webp, "in.webp");
        EXPECT_FALSE(got.ok);
        EXPECT_EQ(got.err, c.line);
        EXPECT_TRUE(got.rgba.empty());
    }
}

// Frame N of an animation costs N canvases of decoding: 70 frames of a
// 4096 x 4096 canvas pass the bound, refused before any is decoded.
TEST(webp_reader, TheFramesUpToTheOneReadAreBounded)
{
    std::vector<std::vector<uint8_t>> frames;
    for (int k = 0; k < 70; ++k)
        frames.push_back({static_cast<uint8_t>(k * 3), 0, 0, 255});
    std::string anim = animated(1, 1, frames);
    for (int i = 0; i < 3; ++i) {
        anim[24 + static_cast<std::size_t>(i)] = static_cast<char>(4095 >> (8 * i));
        anim[27 + static_cast<std::size_t>(i)] = static_cast<char>(4095 >> (8 * i));
    }
    EXPECT_EQ(read_picture(anim, "in.webp", 70).err,
              "in.webp is too large: 4096 x 4096 pixels (at most 1073741824 pixels over the frames up to the one read)");
    // The first frame is within it (the rest of the canvas transparent).
    const picture_got first = read_picture(anim, "in.webp", 1);
    EXPECT_TRUE(first.ok) << first.err;
}

TEST(webp_reader, Img2vexaMakesOfAWebpWhatItMakesOfTheSamePixelsAsAPng)
{
    const std::vector<uint8_t> rgba = pattern(60, 40);
    expect_img2vexa_as_png(lossless(60, 40, rgba), 60, 40, rgba);
}
