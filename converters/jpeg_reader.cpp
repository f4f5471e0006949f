// JPEG through libjpeg(-turbo): bytes pulled from the caller's source as the
// decoder asks, errors (and the warnings that mean damaged data) brought
// back by a long jump and given back as a result, the rows widened to
// 16-bit RGBA.
//
// Three watches keep a reading bounded whatever the file says:
// - the source follows the stream's layout as it hands bytes on (markers,
//   segment lengths, entropy-coded data), so that a long run of junk where
//   a marker must be ends the reading at once rather than when the decoder
//   finds the next marker, which in endless junk it never does;
// - a progress monitor counts the blocks each scan covers;
// - the whole-picture coefficient buffers of a multi-scan file are reckoned
//   from the header before libjpeg allocates them, and libjpeg is told the
//   same bound for everything it holds.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "jpeg_reader.h"
#include "read_limits.h"

namespace {

constexpr int32_t CHUNK = 1 << 16;

// The scans may cover the picture's blocks this many times over: the work
// of decoding is about their sum.  libjpeg's own progressive script covers
// them 6 times in grey or CMYK and about 5 in colour; a script of a few
// dozen scans, each of one component, covers them at most as many times as
// it has scans, well under the bound, at any size.  A scan that would pass
// it is refused before its data is decoded.  Counting blocks rather than
// scans lets a small picture have many scans and holds a large one to the
// same multiple of its size.
constexpr uint64_t MAX_PASSES = 64;

// FF fill bytes before a marker are allowed by the format in any number
// (libjpeg passes over them without a word), and junk where a marker must
// be is passed over and told once the marker is found; a run of either
// longer than this ends the reading.
constexpr uint32_t MAX_FILL = 1 << 16;
constexpr uint32_t MAX_JUNK = 1 << 16;

// The most bytes one block may take in entropy-coded data: a Huffman-coded
// block is at most 27 bits of DC and 63 x 26 bits of AC, 209 bytes, 418
// with every byte stuffed; an arithmetic-coded one at most about 2,200
// decisions of 16 bits, doubled likewise.
constexpr uint64_t HUFFMAN_BLOCK_BYTES = 512;
constexpr uint64_t ARITHMETIC_BLOCK_BYTES = 16384;

// Why a reading stopped, when it was not libjpeg's own error.
enum class stop { libjpeg, read_error, ended, no_marker, scans, memory };

struct failure {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    stop why;
};

[[noreturn]] void fail(j_common_ptr cinfo, stop why)
{
    auto* err = reinterpret_cast<failure*>(cinfo->err);
    err->why = why;
    std::longjmp(err->jump, 1);
}

[[noreturn]] void on_error(j_common_ptr cinfo) { fail(cinfo, stop::libjpeg); }

// Warnings (level -1) that say the data is damaged end the reading as
// errors do; the harmless ones (an unknown JFIF revision or Adobe transform
// code) and the trace messages pass.
void on_message(j_common_ptr cinfo, int level)
{
    const int code = cinfo->err->msg_code;
    if (level < 0 && code != JWRN_JFIF_MAJOR && code != JWRN_ADOBE_XFORM)
        on_error(cinfo);
}

// The stream's layout, followed byte by byte as the bytes are handed on.
// Where a marker must begin (after SOI, a segment or the end of a scan's
// data) anything but FF is junk: libjpeg passes over it looking for a
// marker and warns once it finds one (a warning that ends the reading, in
// libjpeg's words), which in endless junk it never does; so a run of junk
// is handed on only up to MAX_JUNK bytes.  Entropy-coded data is any bytes
// up to a marker; the decoder, not the layout, knows where a scan's data
// ends, and the source asks it (see check_decoder).
struct layout {
    enum state : uint8_t {
        soi,       // the first two bytes, which libjpeg checks itself
        soi_2,
        marker,    // FF must come; anything else is junk
        code,      // after FF: the marker's code, or more FF
        length_1,  // a segment's length, high byte
        length_2,
        body,      // the segment's bytes
        entropy,   // entropy-coded data
        data_ff,   // FF in entropy-coded data
        end,       // after EOI: the decoder reads no further
        endless,   // junk or fill bytes past their bound: nothing more is handed on
    };
    state at = soi;
    uint8_t marker_code = 0;
    uint32_t left = 0;      // of the segment's body
    uint32_t fill = 0;      // FF bytes in a row
    uint32_t junk_run = 0;  // junk bytes since the last marker
    uint64_t stretch = 0;   // bytes of entropy-coded data since SOS or RSTn

    // The marker code c after FF.
    void take_code(uint8_t c)
    {
        marker_code = c;
        junk_run = 0;
        if (c == 0xD9)
            at = end;
        else if (c == 0xD8 || c == 0x01 || (c >= 0xD0 && c <= 0xD7))
            at = marker;  // no length
        else
            at = length_1;
    }

    void segment_done()
    {
        at = marker_code == 0xDA ? entropy : marker;
        stretch = 0;
    }

    // How many of the n bytes at p may be handed on: all of them, or those
    // before a run passes its bound (then at == endless).
    std::size_t walk(const uint8_t* p, std::size_t n)
    {
        std::size_t i = 0;
        while (i < n) {
            const uint8_t b = p[i];
            switch (at) {
            case soi:
                at = soi_2;
                break;
            case soi_2:
                at = marker;
                break;
            case marker:
                if (b == 0xFF) {
                    at = code;
                    fill = 0;
                } else if (++junk_run > MAX_JUNK) {
                    at = endless;
                    return i;
                }
                break;
            case code:
                if (b == 0xFF) {
                    if (++fill > MAX_FILL) {
                        at = endless;
                        return i;
                    }
                } else if (b == 0x00) {  // FF 00 where a marker must be: junk too
                    junk_run += 2;
                    if (junk_run > MAX_JUNK) {
                        at = endless;
                        return i;
                    }
                    at = marker;
                } else {
                    take_code(b);
                }
                break;
            case length_1:
                left = static_cast<uint32_t>(b) << 8;
                at = length_2;
                break;
            case length_2:
                left |= b;
                left = left >= 2 ? left - 2 : 0;
                if (left == 0)
                    segment_done();
                else
                    at = body;
                break;
            case body: {
                const auto k = static_cast<uint32_t>(std::min<std::size_t>(left, n - i));
                left -= k;
                i += k;
                if (left == 0)
                    segment_done();
                continue;
            }
            case entropy: {
                const void* ff = std::memchr(p + i, 0xFF, n - i);
                const std::size_t k = ff == nullptr ? n - i : static_cast<std::size_t>(static_cast<const uint8_t*>(ff) - (p + i));
                stretch += k;
                i += k;
                if (ff != nullptr) {
                    at = data_ff;
                    fill = 0;
                    ++i;
                }
                continue;
            }
            case data_ff:
                if (b == 0xFF) {
                    if (++fill > MAX_FILL) {
                        at = endless;
                        return i;
                    }
                } else if (b == 0x00) {
                    at = entropy;
                    stretch += 2;
                } else if (b >= 0xD0 && b <= 0xD7) {
                    at = entropy;
                    stretch = 0;
                } else {
                    take_code(b);
                }
                break;
            case end:
                return n;
            case endless:
                return i;
            }
            ++i;
        }
        return n;
    }
};

struct source {
    jpeg_source_mgr pub;
    const jpeg_read_fn* read;
    uint8_t* buffer;
    layout bytes;
};

// At each refill every byte handed on has been taken, so the layout stands
// where the decoder does.  A decoder past the last row of its scan (or not
// yet in one) reads markers: what follows is where a marker must be.  One
// in a scan with restart markers looks for the next after each interval:
// data longer than an interval's blocks can take is junk that has gone on
// too long.
void check_decoder(j_decompress_ptr cinfo, layout* bytes)
{
    if (bytes->at == layout::endless)
        fail(reinterpret_cast<j_common_ptr>(cinfo), stop::no_marker);
    if (bytes->at != layout::entropy && bytes->at != layout::data_ff)
        return;
    if (cinfo->input_iMCU_row >= cinfo->total_iMCU_rows) {
        bytes->at = bytes->at == layout::entropy ? layout::marker : layout::code;
        return;
    }
    if (cinfo->restart_interval != 0) {
        const uint64_t per_block = cinfo->arith_code ? ARITHMETIC_BLOCK_BYTES : HUFFMAN_BLOCK_BYTES;
        const uint64_t most =
            static_cast<uint64_t>(cinfo->restart_interval) * static_cast<uint64_t>(cinfo->blocks_in_MCU) * per_block +
            CHUNK;
        if (bytes->stretch > most)
            fail(reinterpret_cast<j_common_ptr>(cinfo), stop::no_marker);
    }
}

void init_source(j_decompress_ptr) {}

boolean fill_input_buffer(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<source*>(cinfo->src);
    check_decoder(cinfo, &src->bytes);
    const int32_t got = (*src->read)(src->buffer, CHUNK);
    if (got < 0)
        fail(reinterpret_cast<j_common_ptr>(cinfo), stop::read_error);
    if (got == 0)
        fail(reinterpret_cast<j_common_ptr>(cinfo), stop::ended);
    const std::size_t usable = src->bytes.walk(src->buffer, static_cast<std::size_t>(got));
    if (usable == 0)
        fail(reinterpret_cast<j_common_ptr>(cinfo), stop::no_marker);
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = usable;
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

uint64_t blocks_of(const jpeg_component_info& comp)
{
    return static_cast<uint64_t>(comp.width_in_blocks) * comp.height_in_blocks;
}

// The blocks of every component.
uint64_t picture_blocks(const jpeg_decompress_struct& cinfo)
{
    uint64_t blocks = 0;
    for (int c = 0; c < cinfo.num_components; ++c)
        blocks += blocks_of(cinfo.comp_info[c]);
    return blocks;
}

// Called by libjpeg before each step of reading a multi-scan file (a row
// of a scan's blocks, or the markers up to the next scan), and before each
// output row: each new scan's blocks are added up, and a scan that would
// take the sum past MAX_PASSES times the picture's is refused.
struct scan_count {
    jpeg_progress_mgr pub;
    int scans;        // counted so far
    uint64_t blocks;  // covered by them
    uint64_t most;    // the bound
};

void on_progress(j_common_ptr common)
{
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    auto* count = reinterpret_cast<scan_count*>(cinfo->progress);
    if (cinfo->input_scan_number == count->scans)
        return;
    count->scans = cinfo->input_scan_number;
    for (int i = 0; i < cinfo->comps_in_scan; ++i)
        count->blocks += blocks_of(*cinfo->cur_comp_info[i]);
    if (count->blocks > count->most)
        fail(common, stop::scans);
}

// The bytes of the whole-picture coefficient buffers that a multi-scan
// file needs: two bytes a coefficient of every block of every component,
// each component padded to whole MCUs as libjpeg allocates it.
uint64_t coefficient_bytes(const jpeg_decompress_struct& cinfo)
{
    uint64_t bytes = 0;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& comp = cinfo.comp_info[c];
        const auto up = [](uint64_t n, uint64_t step) { return (n + step - 1) / step * step; };
        bytes += up(comp.width_in_blocks, static_cast<uint64_t>(comp.h_samp_factor)) *
                 up(comp.height_in_blocks, static_cast<uint64_t>(comp.v_samp_factor)) * sizeof(JBLOCK);
    }
    return bytes;
}

struct decoding {
    jpeg_decompress_struct cinfo;
    failure err;
    source src;
    scan_count scans;
    // The first APP1 segment that holds EXIF: its TIFF block (the
    // caller's buffer, at most a segment's 65,533 bytes), and whether one
    // has come.
    std::vector<uint8_t>* exif;
    bool exif_found;
};

// The next byte of the stream, as libjpeg's own marker readers take it.
uint8_t next_byte(j_decompress_ptr cinfo)
{
    jpeg_source_mgr* src = cinfo->src;
    if (src->bytes_in_buffer == 0)
        (*src->fill_input_buffer)(cinfo);  // fails by a long jump rather than return short
    --src->bytes_in_buffer;
    return *src->next_input_byte++;
}

// Reads an APP1 segment in place of libjpeg (which would keep every one
// it is asked to save): the first whose payload begins "Exif\0\0" is kept
// without that header, every other passed over.  So a file of many APP1
// segments (XMP, or junk) costs one segment's bytes.
boolean read_app1(j_decompress_ptr cinfo)
{
    auto* d = static_cast<decoding*>(cinfo->client_data);
    const unsigned high = next_byte(cinfo);
    const unsigned length = high << 8 | next_byte(cinfo);
    if (length < 2)
        return TRUE;  // libjpeg's own readers take such a length as an empty segment
    const long payload = static_cast<long>(length) - 2;
    static const uint8_t HEADER[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (d->exif_found || payload < static_cast<long>(sizeof HEADER)) {
        (*cinfo->src->skip_input_data)(cinfo, payload);
        return TRUE;
    }
    uint8_t head[sizeof HEADER];
    for (uint8_t& b : head)
        b = next_byte(cinfo);
    const long rest = payload - static_cast<long>(sizeof HEADER);
    if (std::memcmp(head, HEADER, sizeof HEADER) != 0) {
        (*cinfo->src->skip_input_data)(cinfo, rest);
        return TRUE;
    }
    d->exif->resize(static_cast<std::size_t>(rest));
    for (uint8_t& b : *d->exif)
        b = next_byte(cinfo);
    d->exif_found = true;
    return TRUE;
}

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
    // libjpeg sets the whole-picture buffers, with all it holds by then,
    // against the same bound, and refuses them past it (in its words
    // "Backing store not supported", told as the memory line); the
    // environment's JPEGMEM does not count.
    d->cinfo.mem->max_memory_to_use = static_cast<long>(READ_MAX_MEMORY);
    d->cinfo.src = &d->src.pub;
    d->cinfo.client_data = d;
    if (rows.on_exif)
        jpeg_set_marker_processor(&d->cinfo, JPEG_APP0 + 1, read_app1);
    jpeg_read_header(&d->cinfo, TRUE);
    if (d->exif_found)
        rows.on_exif(d->exif->data(), d->exif->size());
    const int reduction = rows.on_size(d->cinfo.image_width, d->cinfo.image_height);
    if (reduction == 0) {
        *stopped = true;
        return false;
    }
    if (jpeg_has_multiple_scans(&d->cinfo) && coefficient_bytes(d->cinfo) > READ_MAX_MEMORY)
        fail(reinterpret_cast<j_common_ptr>(&d->cinfo), stop::memory);
    d->scans.most = MAX_PASSES * picture_blocks(d->cinfo);
    d->cinfo.progress = &d->scans.pub;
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

// What went wrong in a reading that libjpeg ended.
read_result libjpeg_failure(decoding* d, const char* name)
{
    switch (d->err.pub.msg_code) {
    case JERR_IMAGE_TOO_BIG:
        return read_too_large(name, d->cinfo.image_width, d->cinfo.image_height,
                              (std::to_string(JPEG_MAX_DIMENSION) + " pixels a side").c_str());
    case JERR_NO_BACKING_STORE:  // what it says when a buffer would pass max_memory_to_use
        return read_too_much_memory(name);
    default: {
        read_result r = read_failed(read_status::damaged, name, "JPEG");
        static_assert(JMSG_LENGTH_MAX <= READ_DETAIL_BYTES);
        d->err.pub.format_message(reinterpret_cast<j_common_ptr>(&d->cinfo), r.detail);
        return r;
    }
    }
}

// What went wrong in a reading that stopped.
read_result failure_of(decoding* d, const char* name)
{
    read_result r = read_failed(read_status::damaged, name, "JPEG");
    switch (d->err.why) {
    case stop::read_error:
        return read_failed(read_status::cannot_read, name);
    case stop::ended:
        return read_failed(read_status::truncated, name, "JPEG");
    case stop::no_marker:
        read_set_detail(&r, "no marker where one must be");
        return r;
    case stop::scans:
        read_set_detail(&r, "its scans cover the picture more than %s times", std::to_string(MAX_PASSES).c_str());
        return r;
    case stop::memory:
        return read_too_much_memory(name);
    case stop::libjpeg:
        break;
    }
    return libjpeg_failure(d, name);
}

}  // namespace

bool jpeg_read_rows(const jpeg_read_fn& read, const char* name, const jpeg_rows& rows, read_result* r)
{
    // The bytes are only ever read where the source has put them: no need
    // to clear 64 KiB first for each reading.
    const std::unique_ptr<uint8_t[]> buffer(new uint8_t[CHUNK]);
    std::vector<uint8_t> samples;
    std::vector<uint16_t> rgba;
    std::vector<uint8_t> exif;
    decoding d{};
    d.exif = &exif;
    d.cinfo.err = jpeg_std_error(&d.err.pub);
    d.err.pub.error_exit = on_error;
    d.err.pub.emit_message = on_message;
    d.src.pub.init_source = init_source;
    d.src.pub.fill_input_buffer = fill_input_buffer;
    d.src.pub.skip_input_data = skip_input_data;
    d.src.pub.resync_to_restart = jpeg_resync_to_restart;
    d.src.pub.term_source = term_source;
    d.src.read = &read;
    d.src.buffer = buffer.get();
    d.scans.pub.progress_monitor = on_progress;
    bool stopped = false;
    const bool ok = decode(&d, rows, &samples, &rgba, &stopped);
    if (r != nullptr)
        *r = ok ? read_result{} : stopped ? read_failed(read_status::stopped, name) : failure_of(&d, name);
    jpeg_destroy_decompress(&d.cinfo);
    return ok;
}
