// vexa2png -indexed: a 2-bit palette PNG of the four levels' greys, read
// back by png2vexa to the same bytes.
#include <gtest/gtest.h>

#include <png.h>

#include <string>
#include <vector>

#include "png_maker.h"
#include "support/random_bytes.h"
#include "support/run.h"
#include "support/tempdir.h"

namespace {

// The program's name goes in front because the argument list handed to run_program starts with the
// child's argv[0]. args is a copy, so the caller's list stays as it was.
run_result run(const std::string& prog, std::vector<std::string> args)
{
    args.insert(args.begin(), prog);
    return run_program(program_path(prog), args);
}

// The PLTE chunk's entries, as 0xRRGGBB.
std::vector<uint32_t> palette_of(const std::string& png)
{
    std::vector<uint32_t> entries;
    // A PNG chunk is a four-byte big-endian length, its type, then its data, so the length sits
    // just before the name. Without a PLTE the list is empty, which fails the test's comparison.
    const std::size_t at = png.find("PLTE");
    if (at == std::string::npos || at < 4)
        return entries;
    const auto* p = reinterpret_cast<const uint8_t*>(png.data());
    const uint32_t length = uint32_t(p[at - 4]) << 24 | uint32_t(p[at - 3]) << 16 | uint32_t(p[at - 2]) << 8 | p[at - 1];
    // Three bytes make an entry: a length of 12 takes i through 0, 3, 6 and 9.
    for (uint32_t i = 0; i + 2 < length; i += 3)
        entries.push_back(uint32_t(p[at + 4 + i]) << 16 | uint32_t(p[at + 5 + i]) << 8 | p[at + 6 + i]);
    return entries;
}

TEST(vexa2png_indexed, IsAFourGreyPaletteThatReadsBackExactly)
{
    struct indexed_case {
        int bytes, width, height, scale;
        bool reverse;
    };
    // bytes must be width * height / 4, four pixels to a byte: 48 * 48 / 4 = 576, 64 * 24 / 4 =
    // 384.
    const indexed_case cases[] = {{576, 48, 48, 1, false}, {256, 32, 32, 3, false}, {384, 64, 24, 8, true},
                                  {576, 48, 48, 2, true}};
    const uint8_t grey[4] = {255, 170, 85, 0};
    for (const indexed_case& c : cases) {
        temp_dir dir;
        // Adding the scale to the seed gives the two 576-byte cases different seeds, 577 and 578.
        std::string vexa = random_bytes(static_cast<std::size_t>(c.bytes), static_cast<uint32_t>(c.bytes + c.scale));
        // A byte's lowest bits are its first pixel, and 0xE4 is 11 10 01 00, so each level occurs
        // whatever the random bytes are.
        vexa[0] = static_cast<char>(0xE4);  // levels 0, 1, 2, 3
        write_file(dir.file("a.vxa"), vexa);
        std::vector<std::string> opts = {"-indexed", "-scale:" + std::to_string(c.scale)};
        if (c.reverse)
            opts.push_back("-r");
        std::vector<std::string> args = opts;
        args.insert(args.end(), {dir.file("a.vxa"), dir.file("a.png")});
        run_result r = run("vexa2png", args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string png = read_file(dir.file("a.png"));
        EXPECT_EQ(png_color_type(png), PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(png_bit_depth(png), 2);
        // The same palette is expected with -r, so a reversal has to show in the pixels' indices.
        EXPECT_EQ(palette_of(png), (std::vector<uint32_t>{0xFFFFFF, 0xAAAAAA, 0x555555, 0x000000}));

        // Each pixel the grey of its level (reversed with -r), in blocks.
        int w = 0, h = 0;
        const std::vector<uint8_t> greys = png_greys(png, &w, &h);
        ASSERT_EQ(w, c.width * c.scale);
        ASSERT_EQ(h, c.height * c.scale);
        int wrong = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // At scale 3 and width 32, pixel (10, 4) comes from 1 * 32 + 3 = 35: byte 8,
                // shifted right by 6.
                const int at = (y / c.scale) * c.width + x / c.scale;
                int level = (static_cast<uint8_t>(vexa[static_cast<std::size_t>(at / 4)]) >> (2 * (at % 4))) & 3;
                if (c.reverse)
                    level = 3 - level;
                // Mismatches are summed so that a bad picture gives one failure, not one for each
                // pixel.
                wrong += greys[static_cast<std::size_t>(y * w + x)] != grey[level];
            }
        }
        EXPECT_EQ(wrong, 0);

        args = opts;
        args.insert(args.end(), {dir.file("a.png"), dir.file("b.vxa")});
        // The first option is -indexed. What stays, -scale and perhaps -r, is what png2vexa needs
        // to undo the enlargement and the reversal.
        args.erase(args.begin());  // png2vexa has no -indexed: a palette PNG is read as any
        r = run("png2vexa", args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(dir.file("b.vxa")), vexa) << c.width << "x" << c.height << " scale " << c.scale;
    }
}

TEST(vexa2png_indexed, TakesNoValueAndIsNotPng2vexas)
{
    temp_dir dir;
    write_file(dir.file("a.vxa"), std::string(576, '\0'));
    run_result r = run("vexa2png", {"-indexed:1", dir.file("a.vxa"), dir.file("a.png")});
    EXPECT_EQ(r.status, 1);
    // Only the first line is compared. With no newline, npos + 1 wraps to 0 and the empty string
    // fails the check.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "vexa2png: -indexed takes no value\r\n");
    r = run("png2vexa", {"-indexed", dir.file("a.png"), dir.file("b.vxa")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "png2vexa: unknown option -indexed\r\n");
}

}  // namespace
