// HEIC and AVIF through libheif: the file read from memory, the primary
// image's size and depth checked from its header, its EXIF block handed
// on, then the image decoded to interleaved RGB or RGBA, 8 bits or (past
// 8) 16 little-endian.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <libheif/heif.h>

#include "heif_reader.h"
#include "read_limits.h"

namespace {

struct context_deleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct handle_deleter {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct image_deleter {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct options_deleter {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

// The most pixels a side of any image libheif makes here: MAX_SIDE squared
// is READ_MAX_PIXELS.
constexpr int MAX_SIDE = 16384;
static_assert(uint64_t{MAX_SIDE} * MAX_SIDE == READ_MAX_PIXELS);

// Whether the file's top-level boxes run past its end: a file cut short,
// whatever libheif then says of the boxes it misses.
bool boxes_cut(const uint8_t* data, std::size_t n)
{
    std::size_t at = 0;
    while (n - at >= 8) {
        uint64_t size = uint64_t{data[at]} << 24 | uint64_t{data[at + 1]} << 16 | uint64_t{data[at + 2]} << 8 | data[at + 3];
        if (size == 1) {  // a 64-bit size after the type
            if (n - at < 16)
                return true;
            size = 0;
            for (int i = 0; i < 8; ++i)
                size = size << 8 | data[at + 8 + static_cast<std::size_t>(i)];
        } else if (size == 0) {  // to the end of the file
            return false;
        }
        if (size < 8)
            return false;  // no box: damage, for libheif to tell
        if (size > n - at)
            return true;
        at += static_cast<std::size_t>(size);
    }
    return at != n;
}

// libheif's error as the result.  Its memory allocation errors are mostly
// its own limits refusing what a file states (a box, a grid, a plane
// larger than it will allocate), so they are damage in its words too.
read_result heif_failure(const char* name, const char* kind, const heif_error& e)
{
    if (e.subcode == heif_suberror_End_of_data)
        return read_failed(read_status::truncated, name, kind);
    read_result r = read_failed(read_status::damaged, name, kind);
    decoded_set_reason(&r, e.message);
    return r;
}

// The primary image's EXIF block, where it has one, from its TIFF header:
// libheif gives it as stored, after a 4-byte offset to that header.
void hand_exif(const heif_image_handle* handle, const decoded_rows& rows)
{
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) < 1)
        return;
    const std::size_t size = heif_image_handle_get_metadata_size(handle, id);
    if (size < 4 || size > READ_MAX_MEMORY)
        return;
    std::vector<uint8_t> exif(size);
    if (heif_image_handle_get_metadata(handle, id, exif.data()).code != heif_error_Ok)
        return;
    const uint64_t offset = uint64_t{exif[0]} << 24 | uint64_t{exif[1]} << 16 | uint64_t{exif[2]} << 8 | exif[3];
    std::size_t at = 4;
    if (offset <= size - 4)
        at += static_cast<std::size_t>(offset);
    if (size - at >= 6 && std::memcmp(exif.data() + at, "Exif\0\0", 6) == 0)
        at += 6;
    rows.on_exif(exif.data() + at, size - at);
}

}  // namespace

bool heif_read_rows(const decoded_read_fn& read, const char* name, heif_kind kind, const decoded_rows& rows,
                    read_result* r)
{
    const char* kind_word = kind == heif_kind::avif ? "AVIF" : "HEIC";
    std::vector<uint8_t> bytes;
    if (!decoded_read_all(read, name, &bytes, r))
        return false;
    if (rows.frame > 1) {
        *r = decoded_no_frame(name, 1, rows.frame);
        return false;
    }
    const std::unique_ptr<heif_context, context_deleter> ctx(heif_context_alloc());
    if (ctx == nullptr) {
        *r = read_failed(read_status::out_of_memory, name);
        return false;
    }
    // libheif's limit on a side, for every image it makes on the way (a
    // grid's tiles, an overlay's canvas, the primary image): at 16384 none
    // has more than READ_MAX_PIXELS pixels.  (Its default, 32768, lets a
    // few hundred bytes of overlay make it allocate gigabytes.)
    heif_context_set_maximum_image_size_limit(ctx.get(), MAX_SIDE);
    heif_error e = heif_context_read_from_memory_without_copy(ctx.get(), bytes.data(), bytes.size(), nullptr);
    if (e.code != heif_error_Ok) {
        *r = boxes_cut(bytes.data(), bytes.size()) ? read_failed(read_status::truncated, name, kind_word)
                                                   : heif_failure(name, kind_word, e);
        return false;
    }
    heif_image_handle* got = nullptr;
    e = heif_context_get_primary_image_handle(ctx.get(), &got);
    const std::unique_ptr<heif_image_handle, handle_deleter> handle(got);
    if (e.code != heif_error_Ok) {
        *r = heif_failure(name, kind_word, e);
        return false;
    }
    // The size as stored (its ispe box), for the bounds: the handle's own
    // width and height are those after its cropping and rotation, which
    // are left out here.  libheif 1.15's encoder writes the ispe of a
    // rotated picture turned as well, so only its pixels are held to: the
    // rows' size is the decoded image's.
    const int w = heif_image_handle_get_ispe_width(handle.get()), h = heif_image_handle_get_ispe_height(handle.get());
    const uint32_t stored_w = static_cast<uint32_t>(w > 0 ? w : 0), stored_h = static_cast<uint32_t>(h > 0 ? h : 0);
    const uint64_t pixels = uint64_t{stored_w} * stored_h;
    if (pixels == 0) {
        *r = read_failed(read_status::no_pixels, name);
        return false;
    }
    if (pixels > READ_MAX_PIXELS) {
        *r = read_too_large(name, stored_w, stored_h, (std::to_string(READ_MAX_PIXELS) + " pixels").c_str());
        return false;
    }
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8;
    if (pixels * (deep ? 16 : 8) > READ_MAX_MEMORY) {
        *r = read_too_much_memory(name);
        return false;
    }
    if (rows.on_exif)
        hand_exif(handle.get(), rows);
    const std::unique_ptr<heif_decoding_options, options_deleter> options(heif_decoding_options_alloc());
    if (options == nullptr) {
        *r = read_failed(read_status::out_of_memory, name);
        return false;
    }
    options->ignore_transformations = 1;
    const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                    : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* decoded = nullptr;
    e = heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB, chroma, options.get());
    const std::unique_ptr<heif_image, image_deleter> image(decoded);
    if (e.code != heif_error_Ok) {
        *r = boxes_cut(bytes.data(), bytes.size()) ? read_failed(read_status::truncated, name, kind_word)
                                                   : heif_failure(name, kind_word, e);
        return false;
    }
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int bits = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
    const int dw = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int dh = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (plane == nullptr || dw <= 0 || dh <= 0 || uint64_t(dw) * uint64_t(dh) != pixels || bits < 1 || bits > 16) {
        *r = read_failed(read_status::damaged, name, kind_word);
        read_set_detail(r, "%s", "its decoded image is not the size its header gives");
        return false;
    }
    const uint32_t width = static_cast<uint32_t>(dw), height = static_cast<uint32_t>(dh);
    if (!rows.on_size(width, height)) {
        *r = read_failed(read_status::stopped, name);
        return false;
    }
    const std::size_t channels = alpha ? 4 : 3;
    const uint32_t most = (1u << bits) - 1;
    std::vector<uint16_t> out(std::size_t{width} * 4);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        for (uint32_t x = 0; x < width; ++x) {
            for (std::size_t c = 0; c < channels; ++c) {
                const std::size_t i = x * channels + c;
                uint32_t v = deep ? static_cast<uint32_t>(in[2 * i] | in[2 * i + 1] << 8) : in[i];
                v = v > most ? most : v;
                // v of 2^bits - 1 steps as the same fraction of 65535, rounded.
                out[4 * std::size_t{x} + c] = static_cast<uint16_t>((v * 65535u + most / 2) / most);
            }
            if (!alpha)
                out[4 * std::size_t{x} + 3] = 65535;
        }
        rows.on_row(y, out.data());
    }
    return true;
}
