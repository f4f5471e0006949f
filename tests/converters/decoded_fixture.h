// What the readers of GIF, WebP, BMP, HEIC and AVIF give, read through
// picture_input as img2vexa reads them: the size, every row's RGBA (checked
// to come in order, each row whole), the EXIF block and the refusal's line;
// and img2vexa run on such a file and on a PNG of the same pixels.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "png_maker.h"
#include "picture_input.h"
#include "support/run.h"
#include "support/tempdir.h"

struct picture_got {
    bool ok = false;
    std::string err;  // the refusal's line
    uint32_t width = 0, height = 0;
    std::vector<uint16_t> rgba;  // every row in order
    std::string exif;
    bool exif_before_size = false;
    bool in_order = true;  // each piece where the last one ended
};

inline picture_got read_picture(const std::string& bytes, const char* name, uint32_t frame = 1)
{
    picture_got got;
    std::size_t at = 0;
    const picture_read_fn source = [&](uint8_t* buf, int32_t n) {
        const std::size_t take = std::min(bytes.size() - at, static_cast<std::size_t>(n));
        std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + take), buf);
        at += take;
        return static_cast<int32_t>(take);
    };
    picture_rows rows;
    rows.frame = frame;
    bool sized = false;
    rows.on_exif = [&](const uint8_t* data, std::size_t n) {
        got.exif.assign(reinterpret_cast<const char*>(data), n);
        got.exif_before_size = !sized;
    };
    rows.on_size = [&](uint32_t w, uint32_t h, bool) {
        sized = true;
        got.width = w, got.height = h;
        return 1;
    };
    rows.on_pixels = [&](uint32_t y, uint32_t x, uint32_t n, const uint16_t* rgba) {
        if (got.rgba.size() != (static_cast<std::size_t>(y) * got.width + x) * 4 || x + n > got.width)
            got.in_order = false;
        got.rgba.insert(got.rgba.end(), rgba, rgba + 4 * static_cast<std::size_t>(n));
    };
    read_result r;
    got.ok = picture_read(source, name, rows, &r);
    got.err = read_result_line(r);
    return got;
}

// 8-bit RGBA samples as the readers hand them: each times 257.
inline std::vector<uint16_t> widened(const std::vector<uint8_t>& rgba8)
{
    std::vector<uint16_t> out;
    for (uint8_t v : rgba8)
        out.push_back(static_cast<uint16_t>(v * 257));
    return out;
}

// A PNG of 8-bit RGBA pixels.
inline std::string rgba_png(int width, int height, const std::vector<uint8_t>& rgba8)
{
    png_recipe r;
    r.width = width;
    r.height = height;
    r.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
    r.bit_depth = 8;
    r.samples = [&, width](int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return std::vector<uint32_t>{rgba8[at], rgba8[at + 1], rgba8[at + 2], rgba8[at + 3]};
    };
    return make_png(r);
}

// img2vexa of the file (with file_options, such as -frame:N) next to
// img2vexa of the PNG of the pixels it holds: the same bytes, and status 0
// for both.
inline void expect_img2vexa_as_png(const std::string& file, int width, int height, const std::vector<uint8_t>& rgba8,
                                   const std::vector<std::string>& file_options = {})
{
    temp_dir dir;
    write_file(dir.file("in"), file);
    write_file(dir.file("in.png"), rgba_png(width, height, rgba8));
    std::vector<std::string> args = {"img2vexa"};
    std::vector<std::string> of_png = args;
    args.insert(args.end(), file_options.begin(), file_options.end());
    args.insert(args.end(), {dir.file("in"), dir.file("out.vxa")});
    of_png.insert(of_png.end(), {dir.file("in.png"), dir.file("png.vxa")});
    const run_result a = run_program(program_path("img2vexa"), args);
    const run_result b = run_program(program_path("img2vexa"), of_png);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(read_file(dir.file("out.vxa")), read_file(dir.file("png.vxa")));
}
