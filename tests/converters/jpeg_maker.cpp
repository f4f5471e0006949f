#include "jpeg_maker.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

std::string make_jpeg(const jpeg_recipe& r)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = static_cast<JDIMENSION>(r.width);
    c.image_height = static_cast<JDIMENSION>(r.height);
    c.input_components = r.components;
    c.in_color_space = r.components == 1 ? JCS_GRAYSCALE : r.components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, r.quality, TRUE);
    if (r.progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(static_cast<std::size_t>(r.width * r.components));
    while (c.next_scanline < c.image_height) {
        const int y = static_cast<int>(c.next_scanline);
        for (int x = 0; x < r.width; ++x) {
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
        d.out_color_space = JCS_RGB;
        d.scale_num = 1;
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
