// GIF pictures made here with giflib's encoder, read through picture_input:
// the pixels of a still frame, an interlaced one, a frame smaller than the
// screen, the frames of an animation composed by each disposal method, a
// frame past the last, and the refusals of files cut short, damaged or past
// the bounds; img2vexa on a GIF against the same pixels as a PNG.
#include <gif_lib.h>

#include "decoded_fixture.h"

namespace {

// Builds GIF files in memory and checks what read_picture and img2vexa make of them. The helpers
// whole and animation fill in gif_frame values, and make_gif runs these through giflib's encoder,
// whose output put_bytes collects in a string. The first three tests walk tables of cases that
// hold the file beside the expected RGBA pixels or the exact refusal. The last compares
// conversions with those of a PNG of the same pixels. Colours are written as indices into PALETTE
// on the way in and as the matching RGBA constants on the way out.
struct gif_frame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> indices;  // row by row, as the picture shows them
    int disposal = DISPOSAL_UNSPECIFIED;
    int transparent = NO_TRANSPARENT_COLOR;
    bool interlaced = false;
};

// giflib's write callback: UserData is the pointer that was handed to EGifOpen, here make_gif's
// string. Returning n reports the whole block as written; a smaller count would be taken as a
// write error.
int put_bytes(GifFileType* gif, const GifByteType* data, int n)
{
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(n));
    return n;
}

// Red, green, blue, white: indices 0 to 3.
const GifColorType PALETTE[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
// The palette's colours as opaque RGBA, in index order. T is a pixel that no frame covers: its
// colour must be zero too, not only its alpha.
const std::vector<uint8_t> R = {255, 0, 0, 255}, G = {0, 255, 0, 255}, B = {0, 0, 255, 255}, W = {255, 255, 255, 255},
                           T = {0, 0, 0, 0};

// Encodes the frames in order onto one screen, all sharing the global palette. Each frame's
// indices must hold width * height entries, since the rows are copied out by offset.
std::string make_gif(int width, int height, const std::vector<gif_frame>& frames)
{
    std::string out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, put_bytes, &err);
    // Asks for GIF89a, the version that defines the graphics control extension written for each
    // frame below.
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = GifMakeMapObject(4, PALETTE);
    EGifPutScreenDesc(gif, width, height, 8, 0, map);
    for (const gif_frame& f : frames) {
        // Disposal, no wait for user input, no delay, transparent index. A graphics control
        // extension applies to the image that follows it, so it has to be written before the image
        // descriptor.
        GraphicsControlBlock gcb{f.disposal, false, 0, f.transparent};
        GifByteType ext[4];
        const size_t n = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
        EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, nullptr);
        std::vector<int> order;
        if (f.interlaced) {
            // EGifPutLine stores rows in the order it gets them, so the interlacing is done here.
            // For 9 rows the four passes give 0 8, then 4, then 2 6, then 1 3 5 7.
            for (int pass = 0; pass < 4; ++pass)
                for (int y = (const int[]){0, 4, 2, 1}[pass]; y < f.height; y += (const int[]){8, 8, 4, 2}[pass])
                    order.push_back(y);
        } else {
            for (int y = 0; y < f.height; ++y)
                order.push_back(y);
        }
        for (int y : order) {
            // A copy of the row, because EGifPutLine takes a pointer it may write through and f is
            // const.
            std::vector<GifPixelType> line(f.indices.begin() + y * f.width, f.indices.begin() + (y + 1) * f.width);
            EGifPutLine(gif, line.data(), f.width);
        }
    }
    // Closing writes the trailer through put_bytes, so out is a complete file only after this. The
    // encoder keeps its own copy of the palette, hence map is freed separately.
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
    return out;
}

std::vector<uint8_t> pixels(std::initializer_list<std::vector<uint8_t>> each)
{
    std::vector<uint8_t> out;
    for (const auto& p : each)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A frame at the screen's top left corner, neither transparent nor interlaced, with its disposal
// unspecified; callers change the fields they need.
gif_frame whole(int width, int height, std::vector<uint8_t> indices)
{
    gif_frame f;
    f.width = width, f.height = height, f.indices = std::move(indices);
    return f;
}

// An animation on a 2 x 2 screen: all red, then blue down the right-hand
// column (or, off_screen, past the screen's corner), then green at the
// bottom left; the first two frames put away as first and second say.
std::string animation(int first, int second, bool off_screen = false)
{
    gif_frame f1 = whole(2, 2, {0, 0, 0, 0});
    f1.disposal = first;
    gif_frame f2 = whole(1, 2, {2, 2});
    // At 5, 5 the frame lies wholly outside the 2 x 2 screen, so neither drawing nor disposing of
    // it may change a pixel.
    f2.left = off_screen ? 5 : 1, f2.top = off_screen ? 5 : 0, f2.disposal = second;
    gif_frame f3 = whole(1, 1, {1});
    f3.top = 1;
    return make_gif(2, 2, {f1, f2, f3});
}

}  // namespace

TEST(gif_reader, StillFramesComeAsTheScreenShowsThem)
{
    // The same indices as the plain case, but with 3 transparent the fourth pixel comes out as T
    // instead of white.
    gif_frame transparent = whole(3, 2, {0, 1, 2, 3, 0, 1});
    transparent.transparent = 3;
    gif_frame inset = whole(2, 1, {2, 1});
    inset.left = 1, inset.top = 1;
    std::vector<uint8_t> tall_indices, tall_pixels;
    // Nine rows give even the first pass two rows, 0 and 8. Neighbouring rows start on different
    // colours, so rows left in stored order would show: row 8, stored second, starts red where row
    // 1 starts green.
    for (int y = 0; y < 9; ++y) {
        tall_indices.insert(tall_indices.end(), {static_cast<uint8_t>(y % 4), static_cast<uint8_t>((y + 1) % 4)});
        for (int x = 0; x < 2; ++x) {
            const GifColorType& c = PALETTE[(y + x) % 4];
            tall_pixels.insert(tall_pixels.end(), {c.Red, c.Green, c.Blue, 255});
        }
    }
    gif_frame interlaced = whole(2, 9, tall_indices);
    interlaced.interlaced = true;
    const struct {
        const char* what;
        std::string gif;
        uint32_t width, height;
        std::vector<uint8_t> rgba;
    } cases[] = {
        {"plain", make_gif(3, 2, {whole(3, 2, {0, 1, 2, 3, 0, 1})}), 3, 2, pixels({R, G, B, W, R, G})},
        {"a transparent index", make_gif(3, 2, {transparent}), 3, 2, pixels({R, G, B, T, R, G})},
        {"a frame inside the screen", make_gif(3, 2, {inset}), 3, 2, pixels({T, T, T, T, B, G})},
        {"interlaced, every pass", make_gif(2, 9, {interlaced}), 2, 9, tall_pixels},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const picture_got got = read_picture(c.gif, "in.gif");
        ASSERT_TRUE(got.ok) << got.err;
        EXPECT_TRUE(got.in_order);
        EXPECT_EQ(got.width, c.width);
        EXPECT_EQ(got.height, c.height);
        EXPECT_EQ(got.rgba, widened(c.rgba));
    }
}

TEST(gif_reader, AFrameIsComposedOverThoseBeforeItByTheirDisposal)
{
    // Frames count from 1, and asking for frame n applies the disposal of those before it, not its
    // own. Clearing gives T, not the screen's background index 0, which is red, and touches only
    // the frame's own area. For a cleared first and a second put back: all T, blue drawn on the
    // right, T restored there, then green, giving T T G T.
    const struct {
        const char* what;
        std::string gif;
        uint32_t frame;
        std::vector<uint8_t> rgba;
    } cases[] = {
        {"the first frame", animation(DISPOSE_DO_NOT, DISPOSE_DO_NOT), 1, pixels({R, R, R, R})},
        {"the second over the first", animation(DISPOSE_DO_NOT, DISPOSE_DO_NOT), 2, pixels({R, B, R, B})},
        {"the first cleared", animation(DISPOSE_BACKGROUND, DISPOSE_DO_NOT), 2, pixels({T, B, T, B})},
        {"the second left", animation(DISPOSE_DO_NOT, DISPOSE_DO_NOT), 3, pixels({R, B, G, B})},
        {"the second unspecified", animation(DISPOSAL_UNSPECIFIED, DISPOSAL_UNSPECIFIED), 3, pixels({R, B, G, B})},
        {"the second cleared", animation(DISPOSE_DO_NOT, DISPOSE_BACKGROUND), 3, pixels({R, T, G, T})},
        {"the second put back", animation(DISPOSE_DO_NOT, DISPOSE_PREVIOUS), 3, pixels({R, R, G, R})},
        {"put back onto a cleared first", animation(DISPOSE_BACKGROUND, DISPOSE_PREVIOUS), 3, pixels({T, T, G, T})},
        {"off the screen, put back", animation(DISPOSE_DO_NOT, DISPOSE_PREVIOUS, true), 3, pixels({R, R, G, R})},
        {"off the screen, cleared", animation(DISPOSE_DO_NOT, DISPOSE_BACKGROUND, true), 3, pixels({R, R, G, R})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const picture_got got = read_picture(c.gif, "in.gif", c.frame);
        ASSERT_TRUE(got.ok) << got.err;
        EXPECT_EQ(got.rgba, widened(c.rgba));
    }
}

TEST(gif_reader, RefusesWhatItCannotReadWithOneLine)
{
    const std::string still = make_gif(3, 2, {whole(3, 2, {0, 1, 2, 3, 0, 1})});
    std::string wrong_record = still;
    // The signature and screen descriptor take 13 bytes and the 4 colours 12, so byte 25 is the
    // one that tells the kind of the first record.
    wrong_record[13 + 12] = '\x99';  // where the frame's separator is, after the screen and its colours
    // A screen alone, without colours or frames.
    const auto screen = [](int w, int h) {
        // Sizes are little-endian 16-bit values: 16384 becomes bytes 0 and 64. The three zero
        // bytes need an explicit length, and the first of them, the flags, says there is no global
        // colour table.
        return std::string("GIF89a") + static_cast<char>(w & 255) + static_cast<char>(w >> 8) +
               static_cast<char>(h & 255) + static_cast<char>(h >> 8) + std::string("\0\0\0", 3);
    };
    // A 1 x 1 screen with a frame of 65535 x 65535 whose data is a few bytes.
    std::string huge_frame = screen(1, 1);
    huge_frame[10] = '\x80';  // a global table of 2 colours
    // Two colours, then an image descriptor at 0, 0 with both sizes 0xffff, a short data block and
    // the trailer.
    huge_frame += std::string("\0\0\0\xff\xff\xff", 6) + std::string("\x2c\0\0\0\0\xff\xff\xff\xff\0\x02\x02\x44\x01\0;", 17);
    // 16384 x 16384 is exactly 268435456 pixels, so it passes the pixel bound and meets the memory
    // one. The huge frame has a 1 x 1 screen, so only the bound on the frames' own pixels can stop
    // it.
    const struct {
        const char* what;
        std::string gif;
        uint32_t frame;
        std::string line;
    } cases[] = {
        {"a frame past the last", animation(DISPOSE_DO_NOT, DISPOSE_DO_NOT), 4, "in.gif has 3 frames (no frame 4)"},
        {"frame 2 of a still", still, 2, "in.gif has 1 frame (no frame 2)"},
        {"cut in its image data", still.substr(0, still.size() - 4), 1, "in.gif is a truncated GIF"},
        {"cut in its screen", still.substr(0, 9), 1, "in.gif is a truncated GIF"},
        {"a record of no kind", wrong_record, 1, "in.gif is a damaged GIF: Wrong record type detected"},
        {"a screen past the pixels", screen(65535, 65535), 1,
         "in.gif is too large: 65535 x 65535 pixels (at most 268435456 pixels)"},
        {"a canvas past the memory", screen(16384, 16384), 1, "in.gif needs more than 256 MiB to read"},
        {"a frame past the work", huge_frame, 1,
         "in.gif is too large: 65535 x 65535 pixels (at most 1073741824 pixels over the frames up to the one read)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const picture_got got = read_picture(c.gif, "in.gif", c.frame);
        EXPECT_FALSE(got.ok);
        EXPECT_EQ(got.err, c.line);
        EXPECT_TRUE(got.rgba.empty());
    }
}

TEST(gif_reader, Img2vexaMakesOfAGifWhatItMakesOfTheSamePixelsAsAPng)
{
    std::vector<uint8_t> indices, rgba;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) {
            // Blocks 3 wide and 5 high running through the four colours: at x 7, y 11 the index is
            // (2 + 2) % 4 = 0, red.
            const int i = (x / 3 + y / 5) % 4;
            indices.push_back(static_cast<uint8_t>(i));
            rgba.insert(rgba.end(), {PALETTE[i].Red, PALETTE[i].Green, PALETTE[i].Blue, 255});
        }
    }
    expect_img2vexa_as_png(make_gif(60, 40, {whole(60, 40, indices)}), 60, 40, rgba);
    // The third frame of an animation, as -frame:3 asks.
    expect_img2vexa_as_png(animation(DISPOSE_DO_NOT, DISPOSE_PREVIOUS), 2, 2, pixels({R, R, G, R}), {"-frame:3"});
}
