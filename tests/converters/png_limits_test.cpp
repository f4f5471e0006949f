// img2vexa on PNGs whose header states far more than their image data
// holds: refused with one line and status 2, the output untouched, whether
// the picture would pass the memory bound or its data stops short.
#include <gtest/gtest.h>

#include <png.h>

#include <string>
#include <vector>

#include "png_maker.h"
#include "support/run.h"
#include "support/tempdir.h"

namespace {

// A PNG whose header states width x height (bit depth, colour type,
// interlacing) over 1 KB of zero bytes of image data; cut there, or ended.
std::string stated_png(uint32_t width, uint32_t height, int depth, int colour, bool interlaced, bool cut)
{
    std::string ihdr;
    for (uint32_t v : {width, height})
        for (int k = 24; k >= 0; k -= 8)
            ihdr += static_cast<char>(v >> k);
    ihdr += {static_cast<char>(depth), static_cast<char>(colour), 0, 0, static_cast<char>(interlaced ? 1 : 0)};
    return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr) + png_chunk("IDAT", zlib_stream("", 1024)) +
           (cut ? "" : png_chunk("IEND", ""));
}

TEST(img2vexa_png_limits, StatedMoreThanItsDataIsOneLineStatus2)
{
    const struct {
        const char* name;
        std::string png;
        const char* err;  // after the file's name
    } cases[] = {
        // 2 GiB of passes: its greys take the passes as they come and hold
        // none of them, so that only its data decides; -levels:rank holds
        // them, and refuses it before its data is read.
        {"interlaced 16384 x 16384 RGBA 16", stated_png(16384, 16384, 16, PNG_COLOR_TYPE_RGB_ALPHA, true, true),
         " is a truncated PNG\r\n"},
        {"interlaced 16384 x 16384 RGBA 16, -levels:rank",
         stated_png(16384, 16384, 16, PNG_COLOR_TYPE_RGB_ALPHA, true, true), " needs more than 256 MiB to read\r\n"},
        {"2^28 x 1 grey", stated_png(1u << 28, 1, 8, PNG_COLOR_TYPE_GRAY, false, false),
         " is a damaged PNG: Not enough image data\r\n"},
        {"interlaced 16384 x 16384 grey, at the bound", stated_png(16384, 16384, 8, PNG_COLOR_TYPE_GRAY, true, true),
         " is a truncated PNG\r\n"},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        write_file(dir.file("in.png"), c.png);
        write_file(dir.file("out.vxa"), "old contents");
        std::vector<std::string> args = {"img2vexa", dir.file("in.png"), dir.file("out.vxa")};
        if (std::string(c.name).find("-levels:rank") != std::string::npos)
            args.insert(args.begin() + 1, "-levels:rank");
        const run_result r = run_program(program_path("img2vexa"), args);
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err, dir.file("in.png") + c.err) << c.name;
        EXPECT_EQ(read_file(dir.file("out.vxa")), "old contents") << c.name;
    }
}

}  // namespace
