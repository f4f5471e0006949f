// The programs run as a hostile user would run them: standard streams
// closed, huge command lines, odd settings, a font that is a pipe, and the
// screen cut short under them while they draw.
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "host_file.h"
#include "support/run.h"
#include "support/tempdir.h"

namespace {

// Each closed standard stream is opened on the null device, and an open
// one is left as it is.
TEST(Hostile, ClosedStandardStreamsAreOpenedOnTheNullDevice)
{
    struct stat null_dev;
    ASSERT_EQ(stat("/dev/null", &null_dev), 0);
    const int keep_in = dup(0);
    const int keep_err = dup(2);
    struct stat out_before;
    ASSERT_EQ(fstat(1, &out_before), 0);
    close(0);
    close(2);
    const bool ok = host_ensure_std_streams();
    struct stat in, out, err;
    const bool in_open = fstat(0, &in) == 0;
    const bool err_open = fstat(2, &err) == 0;
    fstat(1, &out);
    dup2(keep_in, 0);
    dup2(keep_err, 2);
    close(keep_in);
    close(keep_err);
    EXPECT_TRUE(ok);
    ASSERT_TRUE(in_open && err_open);
    EXPECT_EQ(in.st_rdev, null_dev.st_rdev);
    EXPECT_EQ(err.st_rdev, null_dev.st_rdev);
    EXPECT_EQ(out.st_ino, out_before.st_ino);
    // And it is known which it opened there.
    EXPECT_TRUE(host_std_stream_was_closed(0));
    EXPECT_FALSE(host_std_stream_was_closed(1));
    EXPECT_TRUE(host_std_stream_was_closed(2));
    EXPECT_FALSE(host_std_stream_was_closed(3));
    // And the next file opened takes none of their numbers.
    const int fd = open("/dev/null", O_RDONLY);
    EXPECT_GT(fd, 2);
    close(fd);
}

// A machine program whose standard output was closed when it started
// writes it onto the null device and ends as it always did: status 0,
// nothing said.  (The front-ends call that a write error.)
TEST(Hostile, AMachineProgramKeepsItsWayWithAClosedStandardOutput)
{
    const std::string cmd = "'" + program_path("vexadump") + "' '" + samples_dir() + "/face48.vxa' >&-";
    const run_result r = run_program("/bin/sh", {"sh", "-c", cmd});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const run_result full = run_program("/bin/sh", {"sh", "-c", cmd.substr(0, cmd.size() - 3) + "> /dev/full"});
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err, "write error standard output\r\n");
}

// With standard error closed, the screen that vexascreen text opens never
// gets the messages of a font that cannot be read.
TEST(Hostile, AMessageNeverLandsInTheScreen)
{
    temp_dir dir;
    write_file(dir.file("screen"), std::string(65536, '\0'));
    const std::string cmd = "VEXA_SCREEN='" + dir.file("screen") + "' VEXA_FONT='" + dir.file("missing.hex") +
                            "' exec '" + program_path("vexascreen") + "' text 0 0 A 2>&-";
    run_result r = run_program("/bin/sh", {"sh", "-c", cmd});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(read_file(dir.file("screen")), std::string(65536, '\0'));
}

// More words than the argument set can count: refused before anything is
// done, so a trailing option is never dropped unseen.
TEST(Hostile, TooManyArgumentsAreRefused)
{
    temp_dir dir;
    const std::string face = samples_dir() + "/face48.vxa";
    write_file(dir.file("keep.vxa"), "keep");
    struct run_case {
        const char* program;
        std::vector<std::string> args;
    };
    const run_case cases[] = {
        {"vexadump", {face}},
        {"txt2vexa", {samples_dir() + "/face48.txt", dir.file("keep.vxa")}},
        {"vexashow", {face, "0", "0"}},
        {"vexascreen", {"clear", "3"}},
    };
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.program);
        for (int words : {32767, 32768}) {
            unlink(dir.file("screen").c_str());
            write_file(dir.file("keep.vxa"), "keep");
            std::vector<std::string> argv = {c.program};
            argv.insert(argv.end(), c.args.begin(), c.args.end());
            while (static_cast<int>(argv.size()) < words - 1)
                argv.push_back("x");
            argv.push_back("-r");
            run_result r = run_program(program_path(c.program), argv, {{"VEXA_SCREEN", dir.file("screen")}});
            if (words == 32768) {
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.err, "too many arguments\r\n");
                EXPECT_EQ(r.out, "");
                EXPECT_EQ(read_file(dir.file("keep.vxa")), "keep");
                EXPECT_FALSE(file_exists(dir.file("screen")));
            } else {
                EXPECT_NE(r.err, "too many arguments\r\n");
            }
        }
    }
}

// A relative HOME would put the screen under the current folder: refused.
// A relative XDG_STATE_HOME is passed over for HOME.
TEST(Hostile, ARelativeHomeIsRefused)
{
    temp_dir dir;
    const std::string face = samples_dir() + "/face48.vxa";
    run_result r = run_program(program_path("vexashow"), {"vexashow", face, "0", "0"},
                               {{"VEXA_SCREEN", ""}, {"XDG_STATE_HOME", ""}, {"HOME", "rel/home"}}, dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cannot find the screen: HOME (rel/home) is not an absolute path\r\n");
    EXPECT_FALSE(file_exists(dir.file("rel")));

    r = run_program(program_path("vexashow"), {"vexashow", face, "0", "0"},
                    {{"VEXA_SCREEN", ""}, {"XDG_STATE_HOME", "state"}, {"HOME", dir.file("home")}}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(file_exists(dir.file("state")));
    EXPECT_EQ(read_file(dir.file("home/.local/state/vexa/screen")).size(), 65536u);
}

// A font that is a pipe, a folder or a device is refused at once, and the
// text that needed it creates no screen.
TEST(Hostile, AFontThatIsNoFileIsRefusedAtOnce)
{
    temp_dir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
    mkdir(dir.file("folder").c_str(), 0755);
    for (const std::string& font : {dir.file("fifo"), dir.file("folder"), std::string("/dev/zero")}) {
        SCOPED_TRACE(font);
        run_result r = run_program("/usr/bin/timeout", {"timeout", "5", program_path("vexascreen"), "text", "0", "0", "A"},
                                   {{"VEXA_SCREEN", dir.file("screen")}, {"VEXA_FONT", font}});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "font " + font + " is not a regular file\r\nno glyphs from the font service\r\n");
        EXPECT_FALSE(file_exists(dir.file("screen")));
    }
}

// A text that cannot be drawn neither creates nor changes the screen.
TEST(Hostile, AnUndrawableTextMakesNoScreen)
{
    temp_dir dir;
    write_file(dir.file("font.hex"), "0041:" + std::string(8, '0') + "183C66667E666666" + std::string(8, '0') + "\n");
    const std::map<std::string, std::string> env = {{"VEXA_SCREEN", dir.file("screen")},
                                                    {"VEXA_FONT", dir.file("font.hex")}};
    run_result r = run_program(program_path("vexascreen"), {"vexascreen", "text", "0", "0", "A\xff"}, env);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "text is not UTF-8 at byte 2\r\n");
    EXPECT_FALSE(file_exists(dir.file("screen")));
    r = run_program(program_path("vexascreen"), {"vexascreen", "text", "0", "0", "A"},
                    {{"VEXA_SCREEN", dir.file("screen")}, {"VEXA_FONT", dir.file("missing.hex")}});
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(file_exists(dir.file("screen")));
}

// Another process cuts the screen file short and makes it whole again, over
// and over, while the drawing programs run: each ends with its work done or
// with the message, never by a signal.
TEST(Hostile, AScreenCutShortUnderADrawIsReported)
{
    temp_dir dir;
    const std::string screen = dir.file("screen");
    write_file(screen, std::string(65536, '\0'));
    write_file(dir.file("font.hex"), "0041:" + std::string(8, '0') + "183C66667E666666" + std::string(8, '0') + "\n");
    const std::map<std::string, std::string> env = {{"VEXA_SCREEN", screen}, {"VEXA_FONT", dir.file("font.hex")}};
    std::atomic<bool> stop{false};
    std::thread cutter([&] {
        const int fd = open(screen.c_str(), O_RDWR);
        while (!stop) {
            if (ftruncate(fd, 4096) != 0 || ftruncate(fd, 65536) != 0)
                break;
        }
        close(fd);
    });
    const std::string face = samples_dir() + "/face48.vxa";
    const std::vector<std::vector<std::string>> runs = {
        {"vexashow", face, "600", "230"},
        {"vexascreen", "clear", "2"},
        {"vexascreen", "text", "600", "200", "AAAA"},
    };
    const std::string cut = "screen " + screen + " was cut short\r\n";
    const std::string not_screen = "screen " + screen + " is not a 65536-byte screen file; left unchanged\r\n";
    int cut_short = 0;
    for (int round = 0; round < 150; ++round) {
        for (const std::vector<std::string>& argv : runs) {
            run_result r = run_program(program_path(argv[0]), argv, env);
            ASSERT_NE(r.status, -1) << argv[0] << " " << argv[1] << " died by a signal";
            if (r.status == 0)
                continue;
            EXPECT_EQ(r.status, 2);
            EXPECT_TRUE(r.err == cut || r.err == not_screen) << r.err;
            cut_short += r.err == cut;
        }
    }
    stop = true;
    cutter.join();
    EXPECT_GT(cut_short, 0) << "the storm never cut a draw short";
}

}  // namespace
