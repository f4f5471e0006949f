// vexascreen png: the written file, decoded with libpng, against the levels
// read from the screen bytes.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <png.h>
#include <vector>

#include "screen_fixture.h"

namespace {

// What decode_png found. When ok is false, error holds libpng's message, and the pixels are not to
// be relied on.
struct decoded {
    bool ok = false;
    std::string error;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool grey = false;  // stored without colour
    std::vector<uint8_t> pixels;
};

// Goes through libpng's simplified API, which turns whatever the file stores into 8-bit grey, one
// byte a pixel. A 640x240 picture thus gives 153600 bytes, with pixel (x, y) at y * width + x.
decoded decode_png(const std::string& path)
{
    decoded d;
    png_image image;
    // libpng wants the structure zeroed and its version set before the read begins; it refuses a
    // structure with another version.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        d.error = image.message;
        return d;
    }
    // The stored format has to be looked at before the next line overwrites it with the wanted
    // one; after that the colour flag would be clear for every file.
    d.grey = (image.format & PNG_FORMAT_FLAG_COLOR) == 0;
    image.format = PNG_FORMAT_GRAY;
    d.width = image.width;
    d.height = image.height;
    // PNG_IMAGE_SIZE works from the format as well as the width and height, so it is taken only
    // once PNG_FORMAT_GRAY is set.
    d.pixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed with no padding, which the y * width + x indexing in the
    // size test depends on.
    d.ok = png_image_finish_read(&image, nullptr, d.pixels.data(), 0, nullptr) != 0;
    if (!d.ok)
        d.error = image.message;
    png_image_free(&image);
    return d;
}

// Names of files and folders directly in dir. They are sorted because a directory iterator gives
// them in no fixed order, and the tests compare whole lists.
std::vector<std::string> files_in(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Options for one run and the enlargement they must give. -tall doubles the rows only, so
// row_repeat is scale, or twice scale with -tall.
struct png_case {
    std::vector<std::string> options;
    int scale;       // each screen pixel this many image pixels wide
    int row_repeat;  // and this many high
};

// googletest finds this by argument type and uses it to show the parameter when a case fails.
void PrintTo(const png_case& c, std::ostream* os)
{
    for (const std::string& o : c.options)
        *os << o << " ";
}

class png_size : public ::testing::TestWithParam<png_case> {};

// Draws, exports and decodes, then maps each image pixel back to the screen pixel it must come
// from.
TEST_P(png_size, EveryPixelIsTheGreyOfItsScreenLevel)
{
    test_screen screen;
    draw_sample();
    // Read after the sample is drawn, so that the comparison at the end covers the png run alone.
    const std::string before = read_file(screen.path());

    const png_case& c = GetParam();
    std::vector<std::string> argv{"vexascreen", "png", screen.file("out.png")};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    run_result r = run_program(vexascreen_path(), argv, screen.env());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");

    decoded d = decode_png(screen.file("out.png"));
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_TRUE(d.grey);
    ASSERT_EQ(d.width, 640u * c.scale);
    ASSERT_EQ(d.height, 240u * c.row_repeat);
    int wrong = 0;
    for (png_uint_32 y = 0; y < d.height; ++y) {
        for (png_uint_32 x = 0; x < d.width; ++x) {
            // Integer division undoes the enlargement: with -scale:2 -tall (2 wide, 4 high), image
            // pixel (5, 9) belongs to screen pixel (2, 2).
            int level = screen.level(static_cast<int>(x) / c.scale, static_cast<int>(y) / c.row_repeat);
            uint8_t got = d.pixels[y * d.width + x];
            // Only the first five wrong pixels are reported one by one, as a bad picture could
            // have millions; the count goes on and is checked after the loops.
            if (got != LEVEL_GREY[level] && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(got) << ", level " << level;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(read_file(screen.path()), before) << "the screen changed";
}

// Both -scale:N and -scale=N are taken, and the options in either order. The largest case, 8 by
// 16, makes a picture of 5120 x 3840.
INSTANTIATE_TEST_SUITE_P(scales, png_size,
                         ::testing::Values(png_case{{}, 1, 1}, png_case{{"-scale:2"}, 2, 2},
                                           png_case{{"-scale=3"}, 3, 3}, png_case{{"-tall"}, 1, 2},
                                           png_case{{"-scale:2", "-tall"}, 2, 4},
                                           png_case{{"-tall", "-scale:8"}, 8, 16}));

// The parameter is the arguments after "png", with OUT standing for a file in the test's own
// folder, whose path is known only once the screen exists.
class png_bad_options : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(png_bad_options, AreRefusedWithUsageAndNoFile)
{
    test_screen screen;
    draw_sample();
    const std::string before = read_file(screen.path());

    std::vector<std::string> argv{"vexascreen", "png"};
    for (const std::string& a : GetParam())
        argv.push_back(a == "OUT" ? screen.file("out.png") : a);
    run_result r = run_program(vexascreen_path(), argv, screen.env());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;
    // The listing must hold the screen and nothing else, which rules out a partly written file
    // under some other name as well as out.png.
    EXPECT_EQ(files_in(screen.dir().path()), std::vector<std::string>{"screen"});
    EXPECT_EQ(read_file(screen.path()), before);
}

// Scales just outside 1 to 8, trailing or missing digits, a value given to -tall, an unknown
// option, two file names, and no file name at all.
INSTANTIATE_TEST_SUITE_P(cases, png_bad_options,
                         ::testing::Values(std::vector<std::string>{"OUT", "-scale:0"},
                                           std::vector<std::string>{"OUT", "-scale:9"},
                                           std::vector<std::string>{"OUT", "-scale:2x"},
                                           std::vector<std::string>{"OUT", "-scale:-2"},
                                           std::vector<std::string>{"OUT", "-scale"},
                                           std::vector<std::string>{"OUT", "-scale:"},
                                           std::vector<std::string>{"OUT", "-tall:2"},
                                           std::vector<std::string>{"OUT", "-zoom:2"},
                                           std::vector<std::string>{"OUT", "OUT"},
                                           std::vector<std::string>{}));

TEST(png_file, ReplacesAnOlderFileWhole)
{
    test_screen screen;
    draw_sample();
    // Far longer than the new picture, so that writing over it without cutting it off would leave
    // old bytes at the end.
    write_file(screen.file("out.png"), std::string(3'000'000, 'x'));
    run_result r = screen.run({"png", screen.file("out.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    decoded d = decode_png(screen.file("out.png"));
    EXPECT_TRUE(d.ok) << d.error;
    // Decoding alone would not show a leftover tail, since a PNG reader stops at the end of the
    // image; the size does.
    EXPECT_LT(std::filesystem::file_size(screen.file("out.png")), 3'000'000u);
    EXPECT_EQ(files_in(screen.dir().path()), (std::vector<std::string>{"out.png", "screen"}));
}

TEST(png_file, AFailedWriteLeavesNothingBehind)
{
    test_screen screen;
    std::filesystem::create_directory(screen.file("taken"));
    // A file inside the folder shows that the failed run neither removed nor replaced the folder.
    write_file(screen.file("taken/keep"), "kept");

    // A folder in the way cannot be opened for writing.
    run_result r = screen.run({"png", screen.file("taken")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cannot open " + screen.file("taken") + ": Is a directory\r\n");
    EXPECT_EQ(read_file(screen.file("taken/keep")), "kept");
    EXPECT_EQ(files_in(screen.dir().path()), (std::vector<std::string>{"screen", "taken"}));

    // A folder that does not exist.
    r = screen.run({"png", screen.file("none/out.png")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cannot open " + screen.file("none/out.png") + ": No such file or directory\r\n");
    EXPECT_EQ(files_in(screen.dir().path()), (std::vector<std::string>{"screen", "taken"}));
}

TEST(png_file, AMissingScreenIsReportedAndNotMade)
{
    test_screen screen;
    // A path that is never created, given to the program through VEXA_SCREEN in place of the
    // fixture's own screen.
    const std::string missing = screen.file("no-screen");
    run_result r = run_program(vexascreen_path(), {"vexascreen", "png", screen.file("out.png")},
                               {{"VEXA_SCREEN", missing}});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cannot open screen " + missing + ": No such file or directory\r\n");
    // Opening the screen for export must not create it, and the failure must come without an
    // output file.
    EXPECT_FALSE(file_exists(missing));
    EXPECT_FALSE(file_exists(screen.file("out.png")));
}

}  // namespace
