/*
 * Makes JPEG files in memory for the tests, in two ways, and decodes them for comparison.
 * make_jpeg sends a recipe's samples through libjpeg's compressor, so it gives real picture
 * content. make_raw_jpeg writes the markers and entropy-coded bits itself, with every coefficient
 * 0, so that huge pictures and unusual scan layouts cost few bytes and no sample buffers; the
 * helpers in the unnamed namespace serve it alone. grey_scans and most_scans_of build the scan
 * lists for the first and the second way, and jpeg_rgb turns a file back into RGB samples.
 */
#include "jpeg_maker.h"

#include <algorithm>
#include <cstdlib>

std::string make_jpeg(const jpeg_recipe& r)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The standard error manager ends the process on a fatal error, so a recipe that libjpeg
    // refuses does not return from here.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    // With mem null, libjpeg allocates the buffer and grows it as needed. mem and size are final
    // only after jpeg_finish_compress, and the buffer is freed here, not by jpeg_destroy_compress.
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = static_cast<JDIMENSION>(r.width);
    c.image_height = static_cast<JDIMENSION>(r.height);
    c.input_components = r.components;
    c.in_color_space = r.components == 1 ? JCS_GRAYSCALE : r.components == 4 ? JCS_CMYK : JCS_RGB;
    // The defaults depend on in_color_space and overwrite the other settings, so the quality and
    // the scans must come after this call.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, r.quality, TRUE);
    if (r.progressive)
        jpeg_simple_progression(&c);
    // An explicit list replaces the progression set above. libjpeg keeps the pointer, so r.scans
    // must stay unchanged until the compression ends.
    if (!r.scans.empty()) {
        c.scan_info = r.scans.data();
        c.num_scans = static_cast<int>(r.scans.size());
    }
    jpeg_start_compress(&c, TRUE);
    // libjpeg takes extra markers only between jpeg_start_compress and the first scanline, and at
    // most 65533 bytes in each.
    for (const std::string& payload : r.app1)
        jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(payload.data()),
                          static_cast<unsigned>(payload.size()));
    std::vector<uint8_t> row(static_cast<std::size_t>(r.width * r.components));
    while (c.next_scanline < c.image_height) {
        const int y = static_cast<int>(c.next_scanline);
        for (int x = 0; x < r.width; ++x) {
            // The callback must return at least r.components values for each pixel.
            const std::vector<uint8_t> s = r.samples(x, y);
            for (int k = 0; k < r.components; ++k)
                row[static_cast<std::size_t>(x * r.components + k)] = s[static_cast<std::size_t>(k)];
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string out(reinterpret_cast<char*>(mem), size);
    std::free(mem);
    return out;
}

std::vector<uint8_t> jpeg_rgb(const std::string& jpeg, int reduction, int* width, int* height)
{
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()));
    std::vector<uint8_t> out;
    if (jpeg_read_header(&d, TRUE) == JPEG_HEADER_OK) {
        // Output settings count only between jpeg_read_header and jpeg_start_decompress, which
        // fixes the output size.
        d.out_color_space = JCS_RGB;
        d.scale_num = 1;
        // libjpeg rounds the reduced sides up: a width of 57 at reduction 8 gives 8.
        d.scale_denom = static_cast<unsigned>(reduction);
        d.dct_method = JDCT_ISLOW;
        jpeg_start_decompress(&d);
        *width = static_cast<int>(d.output_width);
        *height = static_cast<int>(d.output_height);
        out.resize(static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height) * 3);
        while (d.output_scanline < d.output_height) {
            JSAMPROW p = &out[static_cast<std::size_t>(d.output_scanline) * static_cast<std::size_t>(*width) * 3];
            jpeg_read_scanlines(&d, &p, 1);
        }
        jpeg_finish_decompress(&d);
    }
    jpeg_destroy_decompress(&d);
    return out;
}

// Gives one DC scan and n - 1 AC scans that together carry each coefficient in full; n below 1
// still gives the DC scan.
std::vector<jpeg_scan_info> grey_scans(int n)
{
    const auto scan = [](int ss, int se, int ah, int al) {
        jpeg_scan_info s{};
        s.comps_in_scan = 1;
        s.Ss = ss, s.Se = se, s.Ah = ah, s.Al = al;
        return s;
    };
    std::vector<jpeg_scan_info> scans = {scan(0, 0, 0, 0)};
    const int ac = n - 1;
    if (ac <= 0)
        return scans;
    // Each scan takes one coefficient and the last takes the rest: for n = 3 the AC bands are 1-1
    // and 2-63.
    if (ac <= 63) {
        for (int k = 1; k < ac; ++k)
            scans.push_back(scan(k, k, 0, 0));
        scans.push_back(scan(ac, 63, 0, 0));
        return scans;
    }
    for (int k = 1; k <= 63; ++k) {
        // Past 63, coefficients are sent in several passes, the first ones taking the remainder.
        // For n = 65, ac is 64, so k = 1 gets two scans (Al 1, then Ah 1 to Al 0) and the other 62
        // get one. Each refinement's Ah must equal the Al before it.
        const int count = ac / 63 + (k <= ac % 63 ? 1 : 0);  // at most 11: Al from 10 down to 0
        scans.push_back(scan(k, k, 0, count - 1));
        for (int ah = count - 1; ah > 0; --ah)
            scans.push_back(scan(k, k, ah, ah - 1));
    }
    return scans;
}

namespace {

// Entropy-coded bits, FF bytes stuffed with a 0, the last byte filled with
// 1 bits.
struct bit_writer {
    std::string out;
    uint32_t acc = 0;
    int held = 0;

    // Writes the low length bits of value, highest first; a length of 0 writes nothing.
    void put(uint32_t value, int length)
    {
        for (int i = length - 1; i >= 0; --i) {
            acc = acc << 1 | ((value >> i) & 1);
            if (++held == 8) {
                out.push_back(static_cast<char>(acc));
                // In entropy-coded data an FF followed by anything but 0 would be taken for a
                // marker.
                if (acc == 0xFF)
                    out.push_back('\0');
                acc = 0;
                held = 0;
            }
        }
    }
    void pad()
    {
        // put sets held back to 0 when the byte is full, which ends the loop; on a byte boundary
        // nothing is added.
        while (held != 0)
            put(1, 1);
    }
};

// Both Huffman tables list their symbols in order: the DC table's only
// symbol 0 (a difference of 0) is the code 0; the AC table's end-of-band
// runs EOB0..EOB14 (symbols 0x00, 0x10, .. 0xE0) are the 4-bit codes 0..14.
void end_of_bands(bit_writer* bits, uint32_t blocks)
{
    while (blocks > 0) {
        // EOB14 with its 14 extra bits reaches 16384 + 16383 = 32767 blocks, so longer stretches
        // are split.
        const uint32_t run = std::min<uint32_t>(blocks, 32767);
        int r = 0;
        // r becomes the highest power of two within run, and the rest follows in r bits. A run of
        // 5 gives r = 2: the code 0010, then 5 - 4 = 1 as 01.
        while ((2u << r) <= run)
            ++r;
        bits->put(static_cast<uint32_t>(r), 4);
        bits->put(run - (1u << r), r);
        blocks -= run;
    }
}

void put16(std::string* s, uint32_t v)
{
    s->push_back(static_cast<char>(v >> 8));
    s->push_back(static_cast<char>(v & 0xFF));
}

// A marker segment: FF code, the length, the bytes.
void segment(std::string* s, int code, const std::string& body)
{
    s->push_back('\xFF');
    s->push_back(static_cast<char>(code));
    // The length counts its own two bytes but not the marker's.
    put16(s, static_cast<uint32_t>(body.size() + 2));
    *s += body;
}

uint32_t div_up(uint32_t a, uint32_t b) { return (a + b - 1) / b; }

}  // namespace

std::string make_raw_jpeg(const raw_jpeg& r)
{
    const auto n = static_cast<int>(r.sampling.size());
    int max_h = 1, max_v = 1;
    for (const auto& [h, v] : r.sampling)
        max_h = std::max(max_h, h), max_v = std::max(max_v, v);
    std::string j = "\xFF\xD8";
    // One table of 64 ones, number 0, for every component. The segment is 2 + 2 + 65 = 69 bytes, a
    // size the limits test relies on to cut a file just after it.
    segment(&j, 0xDB, std::string(1, '\0') + std::string(64, '\1'));
    std::string frame(1, '\x08');
    put16(&frame, r.height);
    put16(&frame, r.width);
    frame.push_back(static_cast<char>(n));
    for (int c = 0; c < n; ++c) {
        // Identifiers are the index plus 1, and the scan headers below must use the same ones.
        frame.push_back(static_cast<char>(c + 1));
        frame.push_back(static_cast<char>(r.sampling[static_cast<std::size_t>(c)].first << 4 |
                                          r.sampling[static_cast<std::size_t>(c)].second));
        frame.push_back('\0');
    }
    segment(&j, r.progressive ? 0xC2 : 0xC0, frame);
    // The explicit length keeps the leading zero byte, which would otherwise end the literal.
    // Sixteen counts, by code length, come before each table's symbols: one 1-bit code for DC,
    // fifteen 4-bit codes for AC, which leaves the all-ones code unused as JPEG requires.
    std::string tables("\x00\x01", 2);
    tables += std::string(15, '\0') + std::string(1, '\0');
    tables += std::string(1, '\x10') + std::string(3, '\0') + std::string(1, '\x0F') + std::string(12, '\0');
    for (int s = 0; s < 15; ++s)
        tables.push_back(static_cast<char>(s << 4));
    segment(&j, 0xC4, tables);
    if (r.restart_interval != 0) {
        std::string interval;
        put16(&interval, r.restart_interval);
        segment(&j, 0xDD, interval);
    }

    std::vector<raw_scan> scans = r.scans;
    if (scans.empty()) {
        raw_scan all;
        for (int c = 0; c < n; ++c)
            all.components.push_back(c);
        scans.push_back(all);
    }
    for (const raw_scan& scan : scans) {
        std::string head(1, static_cast<char>(scan.components.size()));
        for (const int c : scan.components) {
            head.push_back(static_cast<char>(c + 1));
            head.push_back('\0');
        }
        head.push_back(static_cast<char>(scan.ss));
        head.push_back(static_cast<char>(scan.se));
        head.push_back(static_cast<char>(scan.ah << 4 | scan.al));
        segment(&j, 0xDA, head);

        // The MCUs: of a component alone, one block each; interleaved, the
        // picture in MCUs of every component's h x v blocks.
        uint32_t mcus = 0, blocks_in_mcu = 0;
        // A component alone is counted by its own size, without padding to whole MCUs. For 40 x 24
        // in 4:2:0, Y alone has 5 * 3 = 15 blocks and Cb 3 * 2 = 6, while interleaved there are 3
        // * 2 = 6 MCUs of 6 blocks.
        if (scan.components.size() == 1) {
            const auto& [h, v] = r.sampling[static_cast<std::size_t>(scan.components[0])];
            mcus = div_up(div_up(r.width * static_cast<uint32_t>(h), static_cast<uint32_t>(max_h)), 8) *
                   div_up(div_up(r.height * static_cast<uint32_t>(v), static_cast<uint32_t>(max_v)), 8);
            blocks_in_mcu = 1;
        } else {
            mcus = div_up(r.width, 8 * static_cast<uint32_t>(max_h)) * div_up(r.height, 8 * static_cast<uint32_t>(max_v));
            for (const int c : scan.components)
                blocks_in_mcu += static_cast<uint32_t>(r.sampling[static_cast<std::size_t>(c)].first *
                                                       r.sampling[static_cast<std::size_t>(c)].second);
        }
        // Without restarts the interval is the whole scan, so the loop below runs once.
        const uint32_t interval = r.restart_interval != 0 ? r.restart_interval : mcus;
        bit_writer bits;
        int restarts = 0;
        for (uint32_t first = 0; first < mcus; first += interval) {
            const uint32_t count = std::min(interval, mcus - first);
            if (first != 0) {
                // A marker starts on a byte boundary, and it goes straight to out because put
                // would stuff its FF. The numbers cycle through D0 to D7, and none follows the
                // last interval.
                bits.pad();
                bits.out += '\xFF';
                bits.out += static_cast<char>(0xD0 + restarts++ % 8);
            }
            if (!r.progressive) {
                // Five zero bits are the 1-bit DC code and the 4-bit end-of-band code.
                for (uint32_t b = 0; b < count * blocks_in_mcu; ++b)
                    bits.put(0, 5);  // DC difference 0, end of band
            } else if (scan.ss == 0) {
                // One bit a block, the odd ones first and then whole bytes: 15 blocks are 7 bits
                // and 8 bits.
                bits.put(0, static_cast<int>(count * blocks_in_mcu) % 8);
                for (uint32_t b = 0; b < count * blocks_in_mcu / 8; ++b)
                    bits.put(0, 8);  // a difference of 0, or a refining bit 0
            } else {
                // A progressive AC scan has a single component, so count is its blocks. Runs are
                // ended at each restart, and refining scans need no correction bits because no
                // coefficient is nonzero.
                end_of_bands(&bits, count);
            }
        }
        bits.pad();
        j += bits.out;
    }
    // Leaving the end marker off lets a test put its own bytes where a marker must be.
    if (r.end)
        j += "\xFF\xD9";
    return j;
}

// Gives 1 + 63 * 14 = 883 scans: the DC scan, then for each AC coefficient a first pass at Al 13
// and 13 refinements down to 0.
std::vector<raw_scan> most_scans_of(int component)
{
    std::vector<raw_scan> scans = {{{component}, 0, 0, 0, 0}};
    for (int k = 1; k <= 63; ++k) {
        scans.push_back({{component}, k, k, 0, 13});
        for (int ah = 13; ah > 0; --ah)
            scans.push_back({{component}, k, k, ah, ah - 1});
    }
    return scans;
}
