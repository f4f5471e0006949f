// JPEG through libjpeg(-turbo): bytes pulled from the caller's source as the
// decoder asks, errors (and the warnings that mean damaged data) brought
// back by a long jump and told in one line, the rows widened to 16-bit RGBA.
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "dos_out.h"
#include "jpeg_reader.h"

namespace {

constexpr int32_t CHUNK = 1 << 16;

struct source {
    jpeg_source_mgr pub;
    const jpeg_read_fn* read;
    uint8_t* buffer;
    bool ended;       // the input ended before the picture
    bool read_error;  // reading failed
};

struct failure {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void init_source(j_decompress_ptr) {}

boolean fill_input_buffer(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<source*>(cinfo->src);
    const int32_t got = (*src->read)(src->buffer, CHUNK);
    if (got <= 0) {
        src->ended = got == 0;
        src->read_error = got < 0;
        ERREXIT(cinfo, JERR_INPUT_EOF);
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = static_cast<std::size_t>(got);
    return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long n)
{
    auto* src = reinterpret_cast<source*>(cinfo->src);
    while (n > 0) {
        if (src->pub.bytes_in_buffer == 0)
            fill_input_buffer(cinfo);
        const auto take = static_cast<std::size_t>(n) < src->pub.bytes_in_buffer ? static_cast<std::size_t>(n)
                                                                                   : src->pub.bytes_in_buffer;
        src->pub.next_input_byte += take;
        src->pub.bytes_in_buffer -= take;
        n -= static_cast<long>(take);
    }
}

void term_source(j_decompress_ptr) {}

[[noreturn]] void on_error(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<failure*>(cinfo->err)->jump, 1);
}

// Warnings (level -1) that say the data is damaged end the reading as
// errors do; the harmless ones (an unknown JFIF revision or Adobe transform
// code) and the trace messages pass.
void on_message(j_common_ptr cinfo, int level)
{
    const int code = cinfo->err->msg_code;
    if (level < 0 && code != JWRN_JFIF_MAJOR && code != JWRN_ADOBE_XFORM)
        on_error(cinfo);
}

struct decoding {
    jpeg_decompress_struct cinfo;
    failure err;
    source src;
};

// The samples of one decoded row as 16-bit RGBA.
void widen(const decoding& d, const uint8_t* in, uint16_t* out)
{
    const JDIMENSION width = d.cinfo.output_width;
    switch (d.cinfo.out_color_space) {
    case JCS_GRAYSCALE:
        for (JDIMENSION x = 0; x < width; ++x) {
            const auto v = static_cast<uint16_t>(in[x] * 257u);
            out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = v;
            out[4 * x + 3] = 65535;
        }
        break;
    case JCS_CMYK:
        // Ink laid on white; an Adobe file stores the samples inverted (255
        // no ink), as nearly all CMYK JPEGs are.
        for (JDIMENSION x = 0; x < width; ++x) {
            const uint8_t* p = in + 4 * x;
            for (int c = 0; c < 3; ++c) {
                const unsigned ink = d.cinfo.saw_Adobe_marker ? p[c] : 255u - p[c];
                const unsigned key = d.cinfo.saw_Adobe_marker ? p[3] : 255u - p[3];
                out[4 * x + c] = static_cast<uint16_t>((ink * key + 127) / 255 * 257u);
            }
            out[4 * x + 3] = 65535;
        }
        break;
    default:
        for (JDIMENSION x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c)
                out[4 * x + c] = static_cast<uint16_t>(in[3 * x + c] * 257u);
            out[4 * x + 3] = 65535;
        }
        break;
    }
}

// libjpeg reports errors by a long jump back here: nothing with a
// destructor lives in this frame; the buffers are the caller's.
bool decode(decoding* d, const jpeg_rows& rows, std::vector<uint8_t>* samples, std::vector<uint16_t>* rgba,
            bool* stopped)
{
    if (setjmp(d->err.jump))
        return false;
    jpeg_create_decompress(&d->cinfo);
    d->cinfo.src = &d->src.pub;
    jpeg_read_header(&d->cinfo, TRUE);
    const int reduction = rows.on_size(d->cinfo.image_width, d->cinfo.image_height);
    if (reduction == 0) {
        *stopped = true;
        return false;
    }
    switch (d->cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        d->cinfo.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        d->cinfo.out_color_space = JCS_CMYK;
        break;
    default:
        d->cinfo.out_color_space = JCS_RGB;
        break;
    }
    d->cinfo.scale_num = 1;
    d->cinfo.scale_denom = static_cast<unsigned>(reduction);
    d->cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&d->cinfo);
    const JDIMENSION width = d->cinfo.output_width;
    samples->resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(d->cinfo.output_components));
    rgba->resize(4 * static_cast<std::size_t>(width));
    while (d->cinfo.output_scanline < d->cinfo.output_height) {
        const JDIMENSION y = d->cinfo.output_scanline;
        JSAMPROW row = samples->data();
        jpeg_read_scanlines(&d->cinfo, &row, 1);
        widen(*d, samples->data(), rgba->data());
        rows.on_row(y, rgba->data());
    }
    jpeg_finish_decompress(&d->cinfo);
    return true;
}

}  // namespace

bool jpeg_read_rows(const jpeg_read_fn& read, const char* name, const jpeg_rows& rows)
{
    std::vector<uint8_t> buffer(CHUNK);
    std::vector<uint8_t> samples;
    std::vector<uint16_t> rgba;
    decoding d{};
    d.cinfo.err = jpeg_std_error(&d.err.pub);
    d.err.pub.error_exit = on_error;
    d.err.pub.emit_message = on_message;
    d.src.pub.init_source = init_source;
    d.src.pub.fill_input_buffer = fill_input_buffer;
    d.src.pub.skip_input_data = skip_input_data;
    d.src.pub.resync_to_restart = jpeg_resync_to_restart;
    d.src.pub.term_source = term_source;
    d.src.read = &read;
    d.src.buffer = buffer.data();
    bool stopped = false;
    const bool ok = decode(&d, rows, &samples, &rgba, &stopped);
    if (!ok && !stopped) {
        if (d.src.read_error) {
            plat_printf(PLAT_STDERR, "cannot read %s\n", name);
        } else if (d.src.ended) {
            plat_printf(PLAT_STDERR, "%s is a truncated JPEG\n", name);
        } else {
            char text[JMSG_LENGTH_MAX];
            d.err.pub.format_message(reinterpret_cast<j_common_ptr>(&d.cinfo), text);
            plat_printf(PLAT_STDERR, "%s is a damaged JPEG: %s\n", name, text);
        }
    }
    jpeg_destroy_decompress(&d.cinfo);
    return ok;
}
