// vexashow run as a program on a screen file in a temporary folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/random_bytes.h"
#include "support/run.h"
#include "support/tempdir.h"

namespace {

// These tests run the vexashow program on picture files and a 65536-byte screen file, then check
// its exit status, its output and the screen's bytes. The expected screen comes from drawn(), a
// separate model of the drawing that shares no code with the program, and first_difference() turns
// a mismatch into a short message. The fixture's show() starts the program with the screen path in
// its environment. A run that draws exits with 0, too few parameters give 1, and a picture or
// screen that cannot be used gives 2, with nothing drawn.
constexpr size_t SCREEN_BYTES = 65536;

struct dims {
    int width, height;
};

// Width and height of a vexa file of `size` bytes (larger files are read as
// their first 576 bytes).
dims dims_of(size_t size)
{
    // At four pixels a byte, 32 x 32 pixels take 256 bytes, 64 x 24 take 384 and 48 x 48 take 576.
    // Any other size falls through to 48 x 48 unchecked, so drawn() must then be given at least
    // 576 bytes.
    if (size == 256)
        return {32, 32};
    if (size == 384)
        return {64, 24};
    return {48, 48};
}

// The screen as it must look after `image` is drawn at (x, y): worked out
// from the image bytes and the screen layout, pixel by pixel.
std::string drawn(std::string screen, const std::string& image, int16_t x, int16_t y, bool reverse)
{
    const dims d = dims_of(image.size());
    for (int r = 0; r < d.height; ++r) {
        for (int c = 0; c < d.width; ++c) {
            // Rows follow each other without padding, since each width is a multiple of 4. In a
            // 48-pixel-wide picture, row 1, column 5 is in byte 12 + 1 = 13.
            const auto byte = static_cast<uint8_t>(image[static_cast<size_t>(r * d.width / 4 + c / 4)]);
            // The leftmost pixel of a byte is in its lowest two bits, so column 5 is read with a
            // shift of 2.
            int level = (byte >> (2 * (c % 4))) & 3;
            if (reverse)
                level = 3 - level;
            // Columns wrap at 65536 and rows at 256, and the sum wraps again at the end of the
            // screen. For x = -1, y = -1 the column is 65535, its byte 16383, and the row 255:
            // 65280 + 16383 = 81663, which wraps to offset 16127.
            const auto sx = static_cast<uint16_t>(x + c);
            const auto sy = static_cast<uint16_t>(static_cast<int16_t>(y + r));
            const size_t offset = ((sy & 0xFFu) * 256u + (sx >> 2)) & 0xFFFFu;
            const int shift = 2 * (sx & 3);
            auto b = static_cast<uint8_t>(screen[offset]);
            // Only this pixel's two bits are replaced; the other three pixels of the byte must
            // survive where the picture's edge falls inside a byte.
            b = static_cast<uint8_t>((b & ~(3 << shift)) | (level << shift));
            screen[offset] = static_cast<char>(b);
        }
    }
    return screen;
}

// First offset where two screens differ, for failure messages.
std::string first_difference(const std::string& got, const std::string& want)
{
    // Sizes are compared first so that the loop can index both strings by the length of one.
    if (got.size() != want.size())
        return "size " + std::to_string(got.size()) + ", want " + std::to_string(want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i] != want[i])
            return "first difference at offset " + std::to_string(i) + " (row " + std::to_string(i / 256) +
                   ", byte " + std::to_string(i % 256) + ")";
    }
    return "same";
}

// Each test gets its own fixture object, and no screen file exists until a test or the program
// makes one.
class Vexashow : public ::testing::Test {
protected:
    run_result show(const std::vector<std::string>& words, const std::string& argv0 = "vexashow",
                    std::map<std::string, std::string> env = {})
    {
        std::vector<std::string> argv = {argv0};
        argv.insert(argv.end(), words.begin(), words.end());
        // The default screen is set only when the caller passes no environment; a caller with its
        // own map must name everything it needs, as the per-user screen test does.
        if (env.empty())
            env["VEXA_SCREEN"] = screen;
        return run_program(program_path("vexashow"), argv, env, dir.path());
    }

    // dir must stay declared before screen: members are initialised in the order of their
    // declaration, and screen's path is made from dir.
    temp_dir dir;
    const std::string screen = dir.file("screen");
};

TEST_F(Vexashow, DrawsThePictureAndChangesNothingOutsideItsRectangle)
{
    // x and y are the coordinates the words must come to: a number ends at its first non-digit
    // ("16px" is 16), a word without one is 0, and values wrap to 16 bits, so 65535 is -1 and
    // 65791 is 65791 - 65536 = 255. Words after the third parameter are ignored.
    struct {
        size_t file_size;
        std::vector<std::string> words;
        int16_t x, y;
        bool reverse;
    } cases[] = {
        {576, {"face.vxa", "100", "50"}, 100, 50, false},
        {384, {"face.vxa", "100", "50"}, 100, 50, false},
        {256, {"face.vxa", "100", "50"}, 100, 50, false},
        {1000, {"face.vxa", "3", "4"}, 3, 4, false},  // read as its first 576 bytes
        {576, {"-r", "face.vxa", "100", "50"}, 100, 50, true},
        {576, {"face.vxa", "-r", "100", "50"}, 100, 50, true},
        {576, {"face.vxa", "100", "50", "/r"}, 100, 50, true},
        {576, {"face.vxa", "7", "9", "-=5"}, 7, 9, true},  // an empty key matches every name
        {576, {"face.vxa", "7", "9", "-R"}, 7, 9, false},
        {576, {"face.vxa", "7", "9", "-x"}, 7, 9, false},
        {384, {"face.vxa", "+16", "16px"}, 16, 16, false},
        {384, {"face.vxa", "px", "2"}, 0, 2, false},
        {256, {"face.vxa", "65535", "65535"}, -1, -1, false},
        {256, {"face.vxa", "65536", "65791"}, 0, 255, false},
        {256, {"face.vxa", " -5", "\t3"}, -5, 3, false},  // a word that starts with a blank is a parameter
        {256, {"face.vxa", "630", "230", "-r"}, 630, 230, true},  // runs past the visible area
        {256, {"face.vxa", "10", "20", "30"}, 10, 20, false},
        {256, {"face.vxa", "10", "20", "missing.vxa"}, 10, 20, false},
    };
    // Seeds are fixed so a failure can be repeated. Pictures and screens draw from ranges 1000
    // apart, so no picture shares its seed with a screen.
    uint32_t seed = 1;
    for (const auto& c : cases) {
        std::string label = "vexashow";
        for (const std::string& w : c.words)
            label += " '" + w + "'";
        const std::string image = random_bytes(c.file_size, seed);
        write_file(dir.file("face.vxa"), image);
        const std::string before = random_bytes(SCREEN_BYTES, seed + 1000);
        // A screen of random bytes shows up stray writes that a screen of zeros could hide.
        write_file(screen, before);
        ++seed;

        const run_result r = show(c.words);
        EXPECT_EQ(r.status, 0) << label << ": " << r.err;
        EXPECT_EQ(r.out, "") << label;
        EXPECT_EQ(r.err, "") << label;
        const std::string want = drawn(before, image.substr(0, 576), c.x, c.y, c.reverse);
        const std::string got = read_file(screen);
        // Comparing inside EXPECT_TRUE keeps a failure from printing two 65536-byte strings.
        EXPECT_TRUE(got == want) << label << ": " << first_difference(got, want);
    }
}

TEST_F(Vexashow, ASecondPictureLeavesTheFirstInPlace)
{
    const std::string face = random_bytes(576, 41);
    const std::string bar = random_bytes(384, 42);
    write_file(dir.file("face.vxa"), face);
    write_file(dir.file("bar.vxa"), bar);

    // The first run finds no screen and starts from one of zeros.
    ASSERT_FALSE(file_exists(screen));
    run_result r = show({"face.vxa", "100", "50"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string want = drawn(std::string(SCREEN_BYTES, '\0'), face, 100, 50, false);
    std::string got = read_file(screen);
    EXPECT_TRUE(got == want) << first_difference(got, want);

    r = show({"-r", "bar.vxa", "300", "120"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The model goes on from the previous expected screen, so this also checks that the first
    // picture survived the second run.
    want = drawn(want, bar, 300, 120, true);
    got = read_file(screen);
    EXPECT_TRUE(got == want) << first_difference(got, want);

    // Overlapping the first picture replaces only the overlap.
    r = show({"bar.vxa", "120", "60"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The 64 x 24 bar covers columns 120 to 183 and rows 60 to 83, and the face columns 100 to 147
    // and rows 50 to 97; they share 28 x 24 pixels.
    want = drawn(want, bar, 120, 60, false);
    got = read_file(screen);
    EXPECT_TRUE(got == want) << first_difference(got, want);
}

TEST_F(Vexashow, TooFewParametersPrintUsageAndLeaveTheScreenAlone)
{
    write_file(dir.file("face.vxa"), random_bytes(576, 5));
    // Words that start with "-" or "/" count as options, so "-8" and "/20" leave one parameter too
    // few. The count is checked before the file is opened: "missing.vxa" with one number gives the
    // usage line, not an open error. The program's name loses its folders at backslashes but keeps
    // them at forward slashes.
    struct {
        std::string argv0;
        std::vector<std::string> words;
        const char* err;
    } cases[] = {
        {"vexashow", {}, "usage: vexashow [-r] vexa_file x y\r\n"},
        {"vexashow", {"face.vxa"}, "usage: vexashow [-r] vexa_file x y\r\n"},
        {"vexashow", {"face.vxa", "10"}, "usage: vexashow [-r] vexa_file x y\r\n"},
        {"vexashow", {"face.vxa", "-8", "10"}, "usage: vexashow [-r] vexa_file x y\r\n"},
        {"vexashow", {"-r", "face.vxa", "10", "/20"}, "usage: vexashow [-r] vexa_file x y\r\n"},
        {"vexashow", {"-r", "-", "/"}, "usage: vexashow [-r] vexa_file x y\r\n"},
        {"vexashow", {"missing.vxa", "1"}, "usage: vexashow [-r] vexa_file x y\r\n"},
        {"C:\\BIN\\VEXASHOW.EXE", {"face.vxa"}, "usage: VEXASHOW.EXE [-r] vexa_file x y\r\n"},
        {"/opt/vexa/vexashow", {}, "usage: /opt/vexa/vexashow [-r] vexa_file x y\r\n"},
        {"", {}, "usage:  [-r] vexa_file x y\r\n"},
    };
    for (const auto& c : cases) {
        // A wrapper (see support/run.h) cannot start a program under a name that holds "/".
        if (std::getenv("VEXA_RUN_WRAPPER") != nullptr && c.argv0.find('/') != std::string::npos)
            continue;
        std::string label = c.argv0;
        for (const std::string& w : c.words)
            label += " '" + w + "'";
        const run_result r = show(c.words, c.argv0);
        EXPECT_EQ(r.status, 1) << label;
        EXPECT_EQ(r.out, "") << label;
        EXPECT_EQ(r.err, c.err) << label;
        EXPECT_FALSE(file_exists(screen)) << label << ": the screen file was created";
    }
}

TEST_F(Vexashow, AFileThatDoesNotLoadDrawsNothingAndFails)
{
    write_file(dir.file("short.vxa"), random_bytes(100, 6));
    write_file(dir.file("empty.vxa"), "");
    // One byte short of a 48 x 48 picture, so a loader that accepted a nearly complete file would
    // be caught.
    write_file(dir.file("575.vxa"), random_bytes(575, 7));
    ASSERT_EQ(mkdir(dir.file("folder.vxa").c_str(), 0700), 0);
    struct {
        const char* name;
        const char* err;
    } cases[] = {
        {"missing.vxa", "cannot open missing.vxa\r\n"},
        {"folder.vxa", "cannot open folder.vxa\r\n"},
        {"short.vxa", ""},  // a length with no dimensions is refused silently
        {"empty.vxa", ""},
        {"575.vxa", ""},
    };
    for (const auto& c : cases) {
        for (bool screen_exists : {false, true}) {
            const std::string before = random_bytes(SCREEN_BYTES, 8);
            // Each run sets up its own starting state. The pass without a screen has to remove the
            // one left by the previous name; on the very first pass there is none, and the failed
            // remove does no harm.
            if (screen_exists)
                write_file(screen, before);
            else
                std::remove(screen.c_str());
            const run_result r = show({c.name, "10", "10"});
            const std::string label = std::string(c.name) + (screen_exists ? ", screen exists" : ", no screen");
            EXPECT_EQ(r.status, 2) << label;
            EXPECT_EQ(r.out, "") << label;
            EXPECT_EQ(r.err, c.err) << label;
            if (screen_exists)
                EXPECT_TRUE(read_file(screen) == before) << label << ": the screen changed";
            else
                EXPECT_FALSE(file_exists(screen)) << label << ": the screen file was created";
        }
    }
}

TEST_F(Vexashow, AScreenThatIsNoScreenFileIsRefusedAndLeftAsItWas)
{
    write_file(dir.file("face.vxa"), random_bytes(256, 9));
    // The sizes on either side of 65536 catch a check that only asks for enough bytes or for not
    // too many. An empty file is refused too, although a missing one is started from zeros.
    const size_t sizes[] = {0, 4096, 65535, 65537};
    for (size_t size : sizes) {
        const std::string before = random_bytes(size, static_cast<uint32_t>(size));
        write_file(screen, before);
        const run_result r = show({"face.vxa", "0", "0"});
        EXPECT_EQ(r.status, 2) << size;
        EXPECT_EQ(r.out, "") << size;
        EXPECT_EQ(r.err, "screen " + screen + " is not a 65536-byte screen file; left unchanged\r\n") << size;
        EXPECT_TRUE(read_file(screen) == before) << size << " bytes: the file changed";
    }

    // The last file has to go before a folder can take its name.
    std::remove(screen.c_str());
    ASSERT_EQ(mkdir(screen.c_str(), 0700), 0);
    const run_result r = show({"face.vxa", "0", "0"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cannot open screen " + screen + ": Is a directory\r\n");
    EXPECT_TRUE(std::filesystem::is_empty(screen));
}

TEST_F(Vexashow, WithoutVexaScreenThePerUserScreenIsUsed)
{
    const std::string face = random_bytes(256, 10);
    write_file(dir.file("face.vxa"), face);
    // The map is not empty, so show() adds no screen path and the program has to find its own
    // place under XDG_STATE_HOME. The test never creates the state folder; the program must.
    const run_result r =
        show({"face.vxa", "40", "30"}, "vexashow", {{"VEXA_SCREEN", ""}, {"XDG_STATE_HOME", dir.file("state")}});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string path = dir.file("state/vexa/screen");
    const std::string want = drawn(std::string(SCREEN_BYTES, '\0'), face, 40, 30, false);
    const std::string got = read_file(path);
    EXPECT_TRUE(got == want) << first_difference(got, want);
    struct stat st;
    ASSERT_EQ(stat(dir.file("state/vexa").c_str(), &st), 0);
    // 077 masks the permission bits of group and others: a mode of 0700 leaves 0, while 0755 would
    // leave 055 and fail.
    EXPECT_EQ(st.st_mode & 077, 0u) << "the screen's folder is open to others";
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "the screen is open to others";
}

}  // namespace
