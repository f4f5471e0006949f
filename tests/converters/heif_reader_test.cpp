// HEIC and AVIF pictures made here with libheif's encoders (x265, libaom),
// read through picture_input: the pixels as libheif itself decodes them,
// alpha, more than 8 bits scaled to 16, the rotation the file asks for left
// out (the EXIF orientation is for the caller), the EXIF block before the
// size, and the refusals; img2vexa on a HEIC against the same pixels as a
// PNG.  Each encoder's cases are skipped where libheif has no such encoder.
#include <libheif/heif.h>

#include "decoded_fixture.h"

// x265 3.5 (Debian 12's), the HEVC encoder that libheif makes the test
// files with, leaves its encoder's tables behind: a leak of the encoder's
// own, in the tests' making of files and not in the reading, left out of
// the leak check of the asan build.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }

namespace {

heif_error put_bytes(heif_context*, const void* data, size_t size, void* out)
{
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

struct heif_recipe {
    heif_compression_format format = heif_compression_HEVC;
    int width = 8, height = 6;
    bool alpha = false;
    int bits = 8;  // 8, or 10 (RRGGBB little-endian)
    heif_orientation orientation = heif_orientation_normal;
    std::string exif;
};

// Sample c of pixel (x, y) at the recipe's depth.
uint32_t sample(const heif_recipe& r, int x, int y, int c)
{
    const uint32_t most = (1u << r.bits) - 1;
    const uint32_t v[4] = {static_cast<uint32_t>(x * 30), static_cast<uint32_t>(y * 40), 128, static_cast<uint32_t>(255 - x * 20)};
    return v[c] * most / 255;
}

// The file, or "" where libheif cannot encode the format.
std::string make_heif(const heif_recipe& r)
{
    heif_context* ctx = heif_context_alloc();
    heif_encoder* enc = nullptr;
    if (heif_context_get_encoder_for_format(ctx, r.format, &enc).code != heif_error_Ok) {
        heif_context_free(ctx);
        return "";
    }
    heif_encoder_set_lossy_quality(enc, 90);
    const heif_chroma chroma = r.bits > 8 ? (r.alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                          : (r.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* img = nullptr;
    heif_image_create(r.width, r.height, heif_colorspace_RGB, chroma, &img);
    heif_image_add_plane(img, heif_channel_interleaved, r.width, r.height, r.bits);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(img, heif_channel_interleaved, &stride);
    const int channels = r.alpha ? 4 : 3;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            for (int c = 0; c < channels; ++c) {
                const uint32_t v = sample(r, x, y, c);
                const int i = x * channels + c;
                if (r.bits > 8) {
                    plane[y * stride + 2 * i] = static_cast<uint8_t>(v & 255);
                    plane[y * stride + 2 * i + 1] = static_cast<uint8_t>(v >> 8);
                } else {
                    plane[y * stride + i] = static_cast<uint8_t>(v);
                }
            }
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = r.orientation;
    heif_image_handle* handle = nullptr;
    heif_context_encode_image(ctx, img, enc, options, &handle);
    if (!r.exif.empty())
        heif_context_add_exif_metadata(ctx, handle, r.exif.data(), static_cast<int>(r.exif.size()));
    std::string out;
    heif_writer writer{1, put_bytes};
    heif_context_write(ctx, &writer, &out);
    heif_image_handle_release(handle);
    heif_encoding_options_free(options);
    heif_image_release(img);
    heif_encoder_release(enc);
    heif_context_free(ctx);
    return out;
}

// libheif's own decoding of the primary image, as stored, each sample
// scaled to 16 bits by v * 65535 / (2^bits - 1), rounded; alpha 65535
// where there is none.  Empty when it cannot decode it.
std::vector<uint16_t> libheif_rgba(const std::string& file, int* width, int* height)
{
    std::vector<uint16_t> out;
    heif_context* ctx = heif_context_alloc();
    heif_context_read_from_memory_without_copy(ctx, file.data(), file.size(), nullptr);
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(ctx, &handle).code == heif_error_Ok) {
        const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
        const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle) > 8;
        heif_decoding_options* options = heif_decoding_options_alloc();
        options->ignore_transformations = 1;
        heif_image* img = nullptr;
        const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                        : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
        if (heif_decode_image(handle, &img, heif_colorspace_RGB, chroma, options).code == heif_error_Ok) {
            *width = heif_image_get_width(img, heif_channel_interleaved);
            *height = heif_image_get_height(img, heif_channel_interleaved);
            const uint32_t most = (1u << heif_image_get_bits_per_pixel_range(img, heif_channel_interleaved)) - 1;
            int stride = 0;
            const uint8_t* plane = heif_image_get_plane_readonly(img, heif_channel_interleaved, &stride);
            const int channels = alpha ? 4 : 3;
            for (int y = 0; y < *height; ++y)
                for (int x = 0; x < *width; ++x) {
                    for (int c = 0; c < channels; ++c) {
                        const int i = x * channels + c;
                        const uint32_t v = deep ? plane[y * stride + 2 * i] | plane[y * stride + 2 * i + 1] << 8
                                                : plane[y * stride + i];
                        out.push_back(static_cast<uint16_t>((v * 65535 + most / 2) / most));
                    }
                    if (!alpha)
                        out.push_back(65535);
                }
            heif_image_release(img);
        }
        heif_decoding_options_free(options);
        heif_image_handle_release(handle);
    }
    heif_context_free(ctx);
    return out;
}

}  // namespace

// The pictures here are made by libheif's own encoders; a libheif built
// with decoders only (the Windows build's: libde265, no x265 nor aom) makes
// none, and the tests that need them say so and stop.
bool has_encoder(heif_compression_format kind)
{
    const heif_encoder_descriptor* found[1] = {};
    return heif_get_encoder_descriptors(kind, nullptr, found, 1) > 0;
}
#define SKIP_WITHOUT_ENCODER(kind)                                                        \
    if (!has_encoder(kind))                                                               \
    GTEST_SKIP() << "this libheif has no encoder for " #kind " to make the test's pictures"

TEST(heif_reader, PicturesComeAsLibheifDecodesThem)
{
    SKIP_WITHOUT_ENCODER(heif_compression_HEVC);
    SKIP_WITHOUT_ENCODER(heif_compression_AV1);
    heif_recipe heic;
    heif_recipe heic_alpha;
    heic_alpha.alpha = true;
    heif_recipe avif;
    avif.format = heif_compression_AV1;
    heif_recipe avif_alpha = avif;
    avif_alpha.alpha = true;
    // libaom 3.6 (Debian 12's) stops on an assertion encoding 10 bits
    // through libheif 1.15: the deep picture is a HEIC.
    heif_recipe heic_10;
    heic_10.bits = 10;
    const struct {
        const char* what;
        heif_recipe recipe;
        const char* kind;
    } cases[] = {
        {"HEIC", heic, "HEIC"},
        {"HEIC with alpha", heic_alpha, "HEIC"},
        {"AVIF", avif, "AVIF"},
        {"AVIF with alpha", avif_alpha, "AVIF"},
        {"HEIC of 10 bits", heic_10, "HEIC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = make_heif(c.recipe);
        if (file.empty()) {
            ADD_FAILURE() << "libheif here has no encoder for " << c.kind;
            continue;
        }
        int w = 0, h = 0;
        const std::vector<uint16_t> want = libheif_rgba(file, &w, &h);
        ASSERT_FALSE(want.empty()) << "libheif here has no decoder for " << c.kind;
        const picture_got got = read_picture(file, "in");
        ASSERT_TRUE(got.ok) << got.err;
        EXPECT_TRUE(got.in_order);
        EXPECT_EQ(got.width, static_cast<uint32_t>(c.recipe.width));
        EXPECT_EQ(got.height, static_cast<uint32_t>(c.recipe.height));
        EXPECT_EQ(got.rgba, want);
        // Which of the two it is shows in a refusal's kind.
        EXPECT_EQ(read_picture(file.substr(0, file.size() - 10), "in").err, std::string("in is a truncated ") + c.kind);
    }
}

TEST(heif_reader, TheRotationIsLeftOutAndTheExifComesBeforeTheSize)
{
    SKIP_WITHOUT_ENCODER(heif_compression_HEVC);
    const std::string tiff("MM\0*\0\0\0\x08\0\0", 10);
    heif_recipe r;
    r.width = 8, r.height = 6;
    r.orientation = heif_orientation_rotate_90_cw;
    r.exif = tiff;
    const std::string file = make_heif(r);
    ASSERT_FALSE(file.empty());
    const picture_got got = read_picture(file, "in.heic");
    ASSERT_TRUE(got.ok) << got.err;
    EXPECT_EQ(got.width, 8u);
    EXPECT_EQ(got.height, 6u);
    EXPECT_EQ(got.exif, tiff);
    EXPECT_TRUE(got.exif_before_size);
}

TEST(heif_reader, RefusesWhatItCannotReadWithOneLine)
{
    SKIP_WITHOUT_ENCODER(heif_compression_HEVC);
    const std::string file = make_heif(heif_recipe{});
    ASSERT_FALSE(file.empty());
    // The ftyp box, then a box of junk where the meta box must be.
    const std::size_t ftyp_size = static_cast<uint8_t>(file[3]);
    const std::string junk = file.substr(0, ftyp_size) + std::string("\0\0\0\xd0junk", 8) + std::string(200, '\x5a');
    EXPECT_EQ(read_picture(file, "in.heic", 2).err, "in.heic has 1 frame (no frame 2)");
    const picture_got damaged = read_picture(junk, "in.heic");
    EXPECT_FALSE(damaged.ok);
    EXPECT_EQ(damaged.err.rfind("in.heic is a damaged HEIC: ", 0), 0u) << damaged.err;
    EXPECT_TRUE(damaged.rgba.empty());
    // libheif's reason is one line, without the full stop and newline it
    // ends with: here for an ftyp box whose brand is AVIF's only as the
    // major one, not among the compatible brands.
    const std::string major_only = std::string("\0\0\0\x14" "ftypavif\0\0\0\0" "abcd", 20);
    EXPECT_EQ(read_picture(major_only, "in.avif").err,
              "in.avif is a damaged AVIF: Unsupported file-type: Unspecified: File does not include any supported brands");
    // A stated size past libheif's limit (set to 16384 a side) is damage in
    // libheif's words, not a lack of memory: the width in the ispe box (after
    // its version and flags) made 100000.
    std::string wide = file;
    const std::size_t ispe = wide.find("ispe");
    ASSERT_NE(ispe, std::string::npos);
    wide.replace(ispe + 8, 4, std::string("\0\x01\x86\xa0", 4));
    // (The height is the coded image's, which the encoder may have padded.)
    const std::string line = read_picture(wide, "in.heic").err;
    EXPECT_EQ(line.rfind("in.heic is a damaged HEIC: Memory allocation error: Security limit exceeded: Image size 100000x", 0),
              0u) << line;
    EXPECT_NE(line.find("exceeds the maximum image size 16384x16384"), std::string::npos) << line;
    // Cut short inside its boxes, wherever libheif finds it missing.
    EXPECT_EQ(read_picture(file.substr(0, file.size() / 2), "in.heic").err, "in.heic is a truncated HEIC");
    // An overlay whose primary image is 8 x 8 but whose canvas is
    // 25152 x 63382 (a file the fuzz target made): refused by libheif's
    // limit before it allocates the canvas (at libheif's default limit it
    // took 4.6 GB and read the file).
    const std::string overlay = read_file(VEXA_HEIF_OVERLAY);
    ASSERT_FALSE(overlay.empty());
    const picture_got big = read_picture(overlay, "in.heic");
    EXPECT_FALSE(big.ok);
    EXPECT_NE(big.err.find("Image size 25152x63382 exceeds the maximum image size 16384x16384"), std::string::npos) << big.err;
}

TEST(heif_reader, Img2vexaMakesOfAHeicWhatItMakesOfTheSamePixelsAsAPng)
{
    SKIP_WITHOUT_ENCODER(heif_compression_HEVC);
    heif_recipe r;
    r.width = 60, r.height = 40;
    const std::string file = make_heif(r);
    ASSERT_FALSE(file.empty());
    int w = 0, h = 0;
    const std::vector<uint16_t> rgba = libheif_rgba(file, &w, &h);
    ASSERT_EQ(rgba.size(), 60u * 40 * 4);
    std::vector<uint8_t> rgba8;
    for (uint16_t v : rgba)
        rgba8.push_back(static_cast<uint8_t>(v / 257));
    expect_img2vexa_as_png(file, 60, 40, rgba8);
}
