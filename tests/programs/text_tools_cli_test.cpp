// vexadump and txt2vexa as a user meets them: the built programs run on
// files in a temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/random_bytes.h"
#include "support/run.h"
#include "support/tempdir.h"

namespace {

// Runs the built vexadump and txt2vexa as child processes and compares exit status, both output
// streams and the files left behind. The helpers dump and convert put a fixed program name before
// the given parameters, and the fixture's temporary folder holds the pictures they work on.
// Expected text comes from a small decoder kept here, so the two programs are checked against it
// and against each other in a round trip. Throughout, status 1 goes with a usage line, 2 with an
// input or output that failed, and messages end in CR LF.
const char* const DUMP_ARGV0 = "C:\\BIN\\VEXADUMP.EXE";
const char* const CONV_ARGV0 = "C:\\BIN\\TXT2VEXA.EXE";

// The text picture of an image, decoded here independently of the program.
std::string expected_picture(const std::string& bytes, int width, bool reverse)
{
    // The position in this string is the pixel's level, 0 to 3.
    const char* chars = " ./%";
    std::string text;
    // A pixel takes two bits, so a byte holds four: a row 48 wide is 12 bytes.
    int per_row = width / 4;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto v = static_cast<unsigned char>(bytes[i]);
        for (int k = 0; k < 4; ++k) {
            // The lowest two bits are the leftmost pixel: 0xE4 is 11 10 01 00 in binary, giving
            // levels 0, 1, 2, 3 and the text " ./%".
            int level = (v >> (2 * k)) & 3;
            text += chars[reverse ? 3 - level : level];
        }
        // Only a full row gets a line end, the last one included; bytes short of a row would be
        // left without one.
        if ((i + 1) % static_cast<std::size_t>(per_row) == 0)
            text += "\r\n";
    }
    return text;
}

// args holds only what follows the program name. The name the program sees and the path that is
// run are separate, so usage messages can be tested with a DOS path.
run_result dump(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {DUMP_ARGV0};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(program_path("vexadump"), argv);
}

run_result convert(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {CONV_ARGV0};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(program_path("txt2vexa"), argv);
}

// GoogleTest makes a new fixture object for each test, so files in dir are not shared between
// tests.
class TextTools : public ::testing::Test {
protected:
    temp_dir dir;
    // Writes n bytes under name and returns the full path. The default seed serves tests in which
    // the length matters and the contents do not.
    std::string image(const std::string& name, std::size_t n, unsigned seed = 1)
    {
        std::string path = dir.file(name);
        write_file(path, random_bytes(n, seed));
        return path;
    }
};

TEST_F(TextTools, DumpUsageWithoutAParameter)
{
    // Words starting with "-" or "/" here count as options, known or not, so each of these lists
    // still lacks a file name.
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"-r"}, {"-"}, {"/r", "-x"}}) {
        run_result r = dump(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "usage: VEXADUMP.EXE [-r] vexa_file\r\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(TextTools, DumpUsesTheProgramNameAfterTheLastBackslashOnly)
{
    // With an empty program name both spaces around it remain, hence the double space expected
    // after "usage:".
    run_result r = run_program(program_path("vexadump"), {""});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "usage:  [-r] vexa_file\r\n");
    r = run_program(program_path("vexadump"), {"DUMP"});
    EXPECT_EQ(r.err, "usage: DUMP [-r] vexa_file\r\n");
    // A wrapper (see support/run.h) cannot start a program under a name that holds "/".
    if (std::getenv("VEXA_RUN_WRAPPER") != nullptr)
        return;
    // Only a backslash separates folders for the usage line, so a name with slashes is printed
    // whole.
    r = run_program(program_path("vexadump"), {"/usr/local/bin/vexadump"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "usage: /usr/local/bin/vexadump [-r] vexa_file\r\n");
    r = run_program(program_path("vexadump"), {""});
    EXPECT_EQ(r.err, "usage:  [-r] vexa_file\r\n");
}

TEST_F(TextTools, DumpPrintsEachSizeRowByRow)
{
    // Four pixels a byte tie the columns together: 384 bytes are 1536 pixels, or 64 x 24. The 1000
    // byte file is longer than the largest image and must print as 48 x 48 from its first 576
    // bytes.
    struct {
        std::size_t length;
        int width, lines;
    } cases[] = {{576, 48, 48}, {256, 32, 32}, {384, 64, 24}, {1000, 48, 48}};
    for (const auto& c : cases) {
        std::string bytes = random_bytes(c.length, static_cast<unsigned>(c.length));
        write_file(dir.file("img.vxa"), bytes);
        run_result r = dump({dir.file("img.vxa")});
        EXPECT_EQ(r.status, 0) << c.length;
        EXPECT_EQ(r.err, "") << c.length;
        EXPECT_EQ(r.out, expected_picture(bytes.substr(0, std::min<std::size_t>(c.length, 576)), c.width, false));
        // Each line is its pixels plus CR and LF, so 48 x 48 gives 48 * 50 = 2400 characters.
        EXPECT_EQ(r.out.size(), static_cast<std::size_t>(c.lines * (c.width + 2))) << c.length;
    }
}

TEST_F(TextTools, DumpReversesWithTheOptionRWhereverItStands)
{
    std::string path = image("face.vxa", 576, 7);
    std::string bytes = read_file(path);
    std::string plain = expected_picture(bytes, 48, false);
    std::string rev = expected_picture(bytes, 48, true);
    // The first parameter that is no option is the file; later names are ignored, even that of a
    // missing file. Case and extra letters count: -R and -rx leave the picture plain, while -=5 is
    // expected to reverse it.
    struct {
        std::vector<std::string> args;
        bool reversed;
    } cases[] = {
        {{path}, false},
        {{"-r", path}, true},
        {{path, "-r"}, true},
        {{"/r", path}, true},
        {{path, "-R"}, false},
        {{path, "-=5"}, true},
        {{path, "-rx"}, false},
        {{path, "-x", "other.vxa"}, false},
        {{path, dir.file("missing.vxa"), "-r"}, true},
    };
    for (const auto& c : cases) {
        run_result r = dump(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.reversed ? rev : plain) << c.args.back();
    }
}

TEST_F(TextTools, DumpOfAMissingFileSaysSoAndPrintsNothing)
{
    run_result r = dump({"nope.vxa"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cannot open nope.vxa\r\n");
    EXPECT_EQ(r.out, "");
    // On Linux a folder can be opened for reading and fails only when read, yet the message must
    // be the same as for a missing file.
    r = dump({dir.path()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cannot open " + dir.path() + "\r\n");
    // A name longer than any message buffer comes out whole.
    std::string long_name;
    for (int i = 0; i < 700; ++i)
        long_name += "dir/";
    // The name is now 700 * 4 + 8 = 2808 characters.
    long_name += "face.vxa";
    r = dump({long_name});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cannot open " + long_name + "\r\n");
}

// A file the user cannot read.  Root reads every file whatever its mode, so
// there the name leads through a plain file as if it were a folder, which
// no one can open.
std::string unreadable(const temp_dir& dir, const std::string& contents)
{
    if (geteuid() == 0) {
        write_file(dir.file("plain"), contents);
        return dir.file("plain/inside.vxa");
    }
    std::string path = dir.file("locked.vxa");
    write_file(path, contents);
    // The mode is taken away after writing, since a file of mode 0 could not be opened to fill it.
    chmod(path.c_str(), 0);
    return path;
}

TEST_F(TextTools, FilesThatCannotBeReadAreReported)
{
    std::string bytes = random_bytes(576, 5);
    std::string path = unreadable(dir, bytes);
    run_result r = dump({path});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cannot open " + path + "\r\n");
    EXPECT_EQ(r.out, "");

    // Known contents in the output file show whether it was touched: the converter must not
    // truncate its output before the source has proved readable.
    write_file(dir.file("keep.vxa"), "precious");
    r = convert({path, dir.file("keep.vxa")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cannot open " + path + "\r\n");
    EXPECT_EQ(read_file(dir.file("keep.vxa")), "precious");
}

TEST_F(TextTools, DumpOfALengthWithoutDimensionsPrintsNothingAtAll)
{
    // The lengths lie below and between the valid ones, and 575 is one byte short of 48 x 48.
    // Status 2 is the only sign of failure, as both streams stay empty.
    for (std::size_t n : {0u, 100u, 300u, 575u}) {
        run_result r = dump({image("odd.vxa", n)});
        EXPECT_EQ(r.status, 2) << n;
        EXPECT_EQ(r.out, "") << n;
        EXPECT_EQ(r.err, "") << n;
    }
}

TEST_F(TextTools, DumpOpensAbsolutePathsAndReadsPipes)
{
    std::string path = image("abs.vxa", 256, 3);
    std::string want = expected_picture(read_file(path), 32, false);
    run_result direct = dump({path});
    // The option /r starts with the same character, so this makes sure the run above really took a
    // name with a leading slash as a file.
    ASSERT_EQ(path[0], '/');
    EXPECT_EQ(direct.status, 0);
    EXPECT_EQ(direct.out, want);
    // A pipe has no length; the count read decides, however the bytes arrive.
    run_result piped = run_program("/bin/sh", {"sh", "-c", "cat \"$0\" | \"$1\" -r /dev/stdin", path,
                                               program_path("vexadump")});
    // A pipeline's status is that of its last command, here vexadump.
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, expected_picture(read_file(path), 32, true));
}

TEST_F(TextTools, DumpReportsAnOutputThatCannotBeWritten)
{
    std::string path = image("img.vxa", 576);
    // Every write to /dev/full fails for lack of space. If output is buffered, the error may
    // appear only at the final flush, so that result has to reach the exit status too.
    run_result r = run_program("/bin/sh", {"sh", "-c", "\"$0\" \"$1\" > /dev/full", program_path("vexadump"), path});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err, "");
}

TEST_F(TextTools, ConvertUsageWithFewerThanTwoParameters)
{
    // In the last list -r and /x are options, which leaves one file name where two are needed.
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"a.txt"}, {"a.txt", "-r", "/x"}}) {
        run_result r = convert(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "usage: TXT2VEXA.EXE src_file vexa_file\r\n");
        EXPECT_EQ(r.out, "");
    }
}

// Every image goes to text and back unchanged; a reversed dump converts to
// the reversed image.  Options and a third parameter change nothing.
TEST_F(TextTools, RoundTripThroughTextGivesTheSameBytes)
{
    int n = 0;
    // The lengths go from 576 down to 256 while out.vxa is reused, so a converter that did not cut
    // off the old contents would leave a tail and fail the comparison.
    for (std::size_t length : {576u, 256u, 384u}) {
        for (unsigned seed = 0; seed < 8; ++seed) {
            std::string bytes = random_bytes(length, seed + 100u * static_cast<unsigned>(length));
            write_file(dir.file("in.vxa"), bytes);
            for (bool reverse : {false, true}) {
                run_result d = reverse ? dump({"-r", dir.file("in.vxa")}) : dump({dir.file("in.vxa")});
                ASSERT_EQ(d.status, 0);
                write_file(dir.file("pic.txt"), d.out);
                std::vector<std::string> args = {dir.file("pic.txt"), dir.file("out.vxa")};
                // The count rises once per conversion and each seed makes two, so the extra
                // parameters always go with the reversed dump. Were -r to act here, it would undo
                // the reversal and the comparison would fail.
                if (++n % 2 == 0)
                    args = {"-r", dir.file("pic.txt"), dir.file("out.vxa"), "third"};
                run_result c = convert(args);
                ASSERT_EQ(c.status, 0);
                EXPECT_EQ(c.err, "");
                EXPECT_EQ(c.out, "");
                std::string back = read_file(dir.file("out.vxa"));
                std::string want = bytes;
                // Reversing turns each level into 3 minus itself, which flips both its bits; over
                // a whole byte that is XOR 0xFF, as 0xE4 becomes 0x1B.
                if (reverse)
                    for (char& ch : want)
                        ch = static_cast<char>(ch ^ 0xFF);
                EXPECT_EQ(back, want) << length << " seed " << seed << " reverse " << reverse;
            }
        }
    }
}

TEST_F(TextTools, ConvertOfAMissingPictureLeavesTheOutputAlone)
{
    std::string out = dir.file("keep.vxa");
    write_file(out, "precious");
    run_result r = convert({dir.file("missing.txt"), out});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cannot open " + dir.file("missing.txt") + "\r\n");
    EXPECT_EQ(read_file(out), "precious");
}

TEST_F(TextTools, ConvertOfAPictureWithoutDimensionsWritesNothing)
{
    // Ten rows of 48 pixels pack into 120 bytes, a length that matches no image size.
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += std::string(48, '%') + "\n";
    write_file(dir.file("short.txt"), text);
    write_file(dir.file("keep.vxa"), "precious");
    run_result r = convert({dir.file("short.txt"), dir.file("new.vxa")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "");
    // No empty file may be left either, so the output can be created only once the picture is
    // known to be complete.
    EXPECT_FALSE(file_exists(dir.file("new.vxa")));
    r = convert({dir.file("short.txt"), dir.file("keep.vxa")});
    EXPECT_EQ(read_file(dir.file("keep.vxa")), "precious");
}

TEST_F(TextTools, ConvertMayWriteOverItsOwnPicture)
{
    std::string bytes = random_bytes(384, 9);
    write_file(dir.file("in.vxa"), bytes);
    run_result d = dump({dir.file("in.vxa")});
    write_file(dir.file("same"), d.out);
    // Opening the output truncates it, so the whole text must have been read by then. The result
    // must also be just the 384 image bytes, with nothing left of the longer text.
    run_result c = convert({dir.file("same"), dir.file("same")});
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(read_file(dir.file("same")), bytes);
}

TEST_F(TextTools, ConvertReportsOutputsThatCannotBeWritten)
{
    // A valid 32 x 32 picture, so that the failures below can come only from the output.
    std::string text;
    for (int i = 0; i < 32; ++i)
        text += std::string(32, '/') + "\n";
    write_file(dir.file("pic.txt"), text);
    // /dev/full opens normally and fails on writing, which is why its message differs from that of
    // the two paths that cannot be opened.
    run_result r = convert({dir.file("pic.txt"), "/dev/full"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "write error /dev/full\r\n");
    r = convert({dir.file("pic.txt"), dir.path()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cannot open " + dir.path() + "\r\n");
    r = convert({dir.file("pic.txt"), dir.file("no/such/folder.vxa")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cannot open " + dir.file("no/such/folder.vxa") + "\r\n");
}

TEST_F(TextTools, ConvertCreatesAnOrdinaryFile)
{
    // Lines ending in a bare LF are accepted as well as the CR LF that vexadump prints.
    std::string text;
    for (int i = 0; i < 32; ++i)
        text += std::string(32, '.') + "\n";
    write_file(dir.file("pic.txt"), text);
    ASSERT_EQ(convert({dir.file("pic.txt"), dir.file("new.vxa")}).status, 0);
    struct stat st;
    ASSERT_EQ(stat(dir.file("new.vxa").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 256);
    // A dot is level 1, so four of them pack to 01 01 01 01, or 0x55; 32 * 32 pixels make 256 such
    // bytes.
    EXPECT_EQ(read_file(dir.file("new.vxa")), std::string(256, '\x55'));
}

// Reading stops once the record is full, so an endless input of lines that
// pack ends; timeout turns a reader that never stops into a failure rather
// than a hang.  (An endless input that packs nothing, such as empty lines
// or the NULs of /dev/zero, which end each line's pixels before the first,
// is read for ever, as the line reader would.)
TEST_F(TextTools, ConvertOfAnEndlessInputStopsAtAFullImage)
{
    run_result r = run_program("/bin/sh", {"sh", "-c", "yes ' ./%' | timeout 20 \"$0\" /dev/stdin \"$1\"",
                                           program_path("txt2vexa"), dir.file("endless.vxa")});
    // The status is the one timeout passes on from txt2vexa; had the time run out it would be 124.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Each line of four characters packs into one byte, 0 + 1 * 4 + 2 * 16 + 3 * 64 = 0xE4, so 576
    // lines fill the largest image.
    EXPECT_EQ(read_file(dir.file("endless.vxa")), std::string(576, '\xE4'));
}

// The bundled samples are the conversions of their text pictures.
TEST_F(TextTools, SamplesMatchTheirTextPictures)
{
    for (const char* name : {"face48", "house32", "vexa64x24"}) {
        std::string base = samples_dir() + "/" + name;
        run_result c = convert({base + ".txt", dir.file("s.vxa")});
        ASSERT_EQ(c.status, 0) << name;
        EXPECT_EQ(read_file(dir.file("s.vxa")), read_file(base + ".vxa")) << name;
        // The dump is compared byte for byte, so the sample texts must keep their CR LF line ends;
        // an editor that changes them breaks this check.
        EXPECT_EQ(dump({base + ".vxa"}).out, read_file(base + ".txt")) << name;
    }
}

}  // namespace
