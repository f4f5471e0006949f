/*
 * Checks how the screen, a file of fixed size that is mapped into memory, is found, created,
 * shared, guarded and refused. The usual path through a test is to point the environment at a file
 * in a temporary folder, capture standard error, open a plat_screen, and then compare its bytes,
 * the file and the message. Opening takes no path argument, so the variables must be set before
 * each open. Much of what the tests touch belongs to the whole process: the fixture puts the
 * environment back, while the umask and the SIGBUS action are restored by the last lines of the
 * tests that change them.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "dos_out.h"
#include "screen_file.h"
#include "support/random_bytes.h"
#include "support/capture.h"
#include "support/tempdir.h"

namespace {

// Sets the variables that choose the screen's path for one test, and puts
// back what was there before.
class screen_env {
public:
    screen_env()
    {
        // The values are copied into strings because a pointer from getenv may go stale once
        // setenv or unsetenv runs. An unset variable is kept as nullopt, so it is not confused
        // with one set to the empty string.
        for (const char* name : NAMES) {
            const char* v = std::getenv(name);
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    ~screen_env()
    {
        for (size_t i = 0; i < saved_.size(); ++i)
            put(NAMES[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    }
    // A copy would put the old values back a second time, at the end of its own life, possibly in
    // the middle of a test.
    screen_env(const screen_env&) = delete;
    screen_env& operator=(const screen_env&) = delete;

    // Null unsets a variable, while "" sets it to nothing; the path tests need both cases.
    void set(const char* vexa, const char* xdg, const char* home)
    {
        put("VEXA_SCREEN", vexa);
        put("XDG_STATE_HOME", xdg);
        put("HOME", home);
    }
    // Unsets the other two variables, so a path that is refused cannot be replaced by one from the
    // machine's own settings.
    void screen_at(const std::string& path) { set(path.c_str(), nullptr, nullptr); }

private:
    static void put(const char* name, const char* value)
    {
        if (value == nullptr)
            unsetenv(name);
        else
            setenv(name, value, 1);
    }
    // The order matters to the constructor and destructor: saved_[i] holds the old value of
    // NAMES[i].
    static constexpr const char* NAMES[] = {"VEXA_SCREEN", "XDG_STATE_HOME", "HOME"};
    std::vector<std::optional<std::string>> saved_;
};

// Gives the permission bits without the file type. A failed stat gives -1, which no masked mode
// can equal, so a missing file fails the comparison.
int mode_of(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

class ScreenFile : public ::testing::Test {
protected:
    screen_env env;
    temp_dir dir;
};

TEST_F(ScreenFile, PathComesFromVexaScreenThenXdgStateHomeThenHome)
{
    // An empty variable counts as unset at each step. A relative path is taken from VEXA_SCREEN
    // but skipped in XDG_STATE_HOME, which then falls through to HOME.
    struct {
        const char* vexa;
        const char* xdg;
        const char* home;
        const char* path;  // null: no path
    } cases[] = {
        {"/s/screen", "/x", "/h", "/s/screen"},
        {"rel/screen", "/x", "/h", "rel/screen"},
        {"", "/x", "/h", "/x/vexa/screen"},
        {nullptr, "/x", "/h", "/x/vexa/screen"},
        {nullptr, "relative", "/h", "/h/.local/state/vexa/screen"},  // only an absolute state folder counts
        {nullptr, "", "/h", "/h/.local/state/vexa/screen"},
        {nullptr, nullptr, "/h", "/h/.local/state/vexa/screen"},
        {nullptr, nullptr, "", nullptr},
        {nullptr, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        env.set(c.vexa, c.xdg, c.home);
        const char* got = plat_screen_path();
        // A null pointer must not be added to a string, so it is spelled "(unset)"; this also
        // tells it from an empty value in a failure message.
        std::string label = std::string("VEXA_SCREEN=") + (c.vexa ? c.vexa : "(unset)") +
                            " XDG_STATE_HOME=" + (c.xdg ? c.xdg : "(unset)") + " HOME=" + (c.home ? c.home : "(unset)");
        if (c.path == nullptr)
            EXPECT_EQ(got, nullptr) << label;
        else
            EXPECT_STREQ(got, c.path) << label;
    }
}

// The path is kept in a buffer of 4096 bytes: VEXA_SCREEN fits with its
// NUL up to 4095 characters; a longer one is refused, and a shorter path
// after it is taken whole.
TEST_F(ScreenFile, VexaScreenUpTo4095CharactersIsThePath)
{
    for (size_t len : {4094u, 4095u}) {
        // The slash counts towards the length: for 4095 it is followed by 4094 letters, and with
        // the NUL the path fills all 4096 bytes.
        const std::string path = "/" + std::string(len - 1, 's');
        env.screen_at(path);
        const char* got = plat_screen_path();
        ASSERT_NE(got, nullptr) << len;
        EXPECT_EQ(got, path) << len;
    }
    // 4096 is the first length that no longer fits, as its NUL would be byte 4097.
    for (size_t len : {4096u, 10000u}) {
        env.screen_at("/" + std::string(len - 1, 's'));
        EXPECT_EQ(plat_screen_path(), nullptr) << len;
        stream_capture err(PLAT_STDERR);
        plat_screen s;
        EXPECT_EQ(plat_screen_open(&s, 1), 0);
        EXPECT_EQ(err.text(), "the screen's path is longer than 4095 bytes\r\n") << len;
    }
    env.screen_at("/s/screen");
    EXPECT_STREQ(plat_screen_path(), "/s/screen");
}

TEST_F(ScreenFile, NoPathIsAFailureWithAMessage)
{
    env.set(nullptr, nullptr, nullptr);
    stream_capture err(PLAT_STDERR);
    plat_screen s;
    EXPECT_EQ(plat_screen_open(&s, 1), 0);
    EXPECT_EQ(s.mem(), nullptr);
    EXPECT_NE(err.text(), "");
}

TEST_F(ScreenFile, MissingFileIsCreatedAsZerosThatOnlyItsUserCanReach)
{
    // With no umask to narrow them, the modes must come from the code.
    const mode_t old_mask = umask(0);
    // new_dirs lists the folders that don't exist yet and must be made by the open itself, each
    // with mode 0700.
    struct {
        const char* label;
        bool by_vexa_screen;
        std::string file;
        std::vector<std::string> new_dirs;
    } cases[] = {
        {"VEXA_SCREEN", true, dir.file("a/b/screen"), {dir.file("a"), dir.file("a/b")}},
        {"XDG_STATE_HOME", false, dir.file("state/vexa/screen"), {dir.file("state"), dir.file("state/vexa")}},
    };
    for (const auto& c : cases) {
        if (c.by_vexa_screen)
            env.screen_at(c.file);
        else
            env.set(nullptr, dir.file("state").c_str(), nullptr);
        stream_capture err(PLAT_STDERR);
        plat_screen s;
        ASSERT_EQ(plat_screen_open(&s, 1), 1) << c.label << ": " << err.text();
        EXPECT_EQ(err.text(), "") << c.label;
        // One flag is gathered over the whole mapping, so a failure is reported once and not for
        // each byte.
        bool zeros = true;
        for (int32_t i = 0; i < PLAT_SCREEN_BYTES; ++i)
            zeros = zeros && s.mem()[i] == 0;
        EXPECT_TRUE(zeros) << c.label;
        plat_screen_close(&s);

        EXPECT_EQ(read_file(c.file), std::string(PLAT_SCREEN_BYTES, '\0')) << c.label;
        EXPECT_EQ(mode_of(c.file), 0600) << c.label;
        for (const std::string& d : c.new_dirs)
            EXPECT_EQ(mode_of(d), 0700) << c.label << ": " << d;
        // Nothing but the screen is left in its folder.
        int entries = 0;
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(c.file).parent_path()))
            entries += e.path().filename() == "screen" ? 0 : 1;
        EXPECT_EQ(entries, 0) << c.label;
        // Its blocks are all there, so stores into the mapping never need
        // new ones.
        struct stat st;
        // st_blocks counts units of 512 bytes, so 65536 bytes need at least 128. A file merely
        // extended to its length would read as zeros too, but could have fewer blocks.
        ASSERT_EQ(stat(c.file.c_str(), &st), 0);
        EXPECT_GE(static_cast<long long>(st.st_blocks) * 512, PLAT_SCREEN_BYTES) << c.label;
    }
    umask(old_mask);
}

TEST_F(ScreenFile, EveryMappingSharesTheSameBytesAndTheyStayInTheFile)
{
    const std::string path = dir.file("screen");
    write_file(path, random_bytes(PLAT_SCREEN_BYTES, 3));
    env.screen_at(path);
    plat_screen a, b, ro;
    ASSERT_EQ(plat_screen_open(&a, 1), 1);
    ASSERT_EQ(plat_screen_open(&b, 1), 1);
    ASSERT_EQ(plat_screen_open(&ro, 0), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ro.mem()), PLAT_SCREEN_BYTES), read_file(path));
    // The first and last bytes are stored through one mapping and looked for in the other two,
    // which shows that they share memory over the full length.
    a.mem()[0] = 0x11;
    a.mem()[PLAT_SCREEN_BYTES - 1] = 0x22;
    EXPECT_EQ(b.mem()[0], 0x11);
    EXPECT_EQ(ro.mem()[PLAT_SCREEN_BYTES - 1], 0x22);
    plat_screen_close(&a);
    plat_screen_close(&b);
    plat_screen_close(&ro);
    EXPECT_EQ(a.mem(), nullptr);
    // Read only after all three mappings are closed, so the bytes must come from the file.
    const std::string after = read_file(path);
    EXPECT_EQ(static_cast<uint8_t>(after[0]), 0x11);
    EXPECT_EQ(static_cast<uint8_t>(after[PLAT_SCREEN_BYTES - 1]), 0x22);
}

// A drawing that reaches the lost part of a screen file cut short under its
// mapping ends there and is reported, every time it happens; a read of the
// lost part outside any drawing still ends the program with SIGBUS.
TEST_F(ScreenFile, DrawingOnAScreenCutShortIsCaughtEachTimeAndAFaultOutsideOneStillKills)
{
    // Signal actions belong to the whole process, so the one in force is kept here and put back at
    // the end.
    struct sigaction at_start;
    ASSERT_EQ(sigaction(SIGBUS, nullptr, &at_start), 0);
    const std::string path = dir.file("screen");
    env.screen_at(path);
    write_file(path, std::string(PLAT_SCREEN_BYTES, '\0'));
    plat_screen s;
    ASSERT_EQ(plat_screen_open(&s, 1), 1);
    struct job {
        uint8_t* mem;
        int at;
    };
    auto store = [](void* ctx) {
        auto* j = static_cast<job*>(ctx);
        j->mem[j->at] = 0x5a;
    };
    // After the cut to 4096 bytes, offset 100 is still inside the file, while the last byte lies
    // on a page wholly past its end, given pages of 4096 bytes. Touching such a page raises
    // SIGBUS.
    job near{s.mem(), 100};
    job far{s.mem(), PLAT_SCREEN_BYTES - 1};
    EXPECT_EQ(plat_screen_draw(&s, store, &near), 1);
    ASSERT_EQ(truncate(path.c_str(), 4096), 0);
    // One caught fault must not use up the guard: if SIGBUS stayed blocked after the first round,
    // for example, the second would kill the program.
    for (int round = 0; round < 3; ++round) {
        stream_capture err(PLAT_STDERR);
        EXPECT_EQ(plat_screen_draw(&s, store, &far), 0) << "round " << round;
        EXPECT_EQ(err.text(), "screen " + path + " was cut short\r\n");
    }
    // What the program sets for SIGBUS after a drawing is kept: a drawing
    // still catches the fault, and a fault outside one goes to it.
    std::signal(SIGBUS, SIG_DFL);
    {
        stream_capture err(PLAT_STDERR);
        EXPECT_EQ(plat_screen_draw(&s, store, &far), 0) << "after SIGBUS was set again";
    }
    // The store runs in a child process, so its death by SIGBUS can be checked without ending the
    // test.
    EXPECT_EXIT(s.mem()[PLAT_SCREEN_BYTES - 1] = 1, ::testing::KilledBySignal(SIGBUS), "");
    // Growing the file back makes the same mapping usable again without a new open. Byte 100 was
    // never cut off, so it still holds the 0x5a from the first drawing.
    ASSERT_EQ(truncate(path.c_str(), PLAT_SCREEN_BYTES), 0);
    EXPECT_EQ(plat_screen_draw(&s, store, &far), 1);
    EXPECT_EQ(s.mem()[100], 0x5a);
    plat_screen_close(&s);
    sigaction(SIGBUS, &at_start, nullptr);
}

// Reading runs under the same guard, silently: the reader says what it makes
// of a screen cut short.  The length check sees the cut before any read.
TEST_F(ScreenFile, ReadingAScreenCutShortEndsQuietlyAndTheLengthCheckSeesIt)
{
    struct sigaction at_start;
    ASSERT_EQ(sigaction(SIGBUS, nullptr, &at_start), 0);
    const std::string path = dir.file("screen");
    env.screen_at(path);
    write_file(path, std::string(PLAT_SCREEN_BYTES, '\x3c'));
    plat_screen s;
    ASSERT_EQ(plat_screen_open(&s, 0), 1);
    struct job {
        const uint8_t* mem;
        int at;
        int got;
    };
    auto load = [](void* ctx) {
        auto* j = static_cast<job*>(ctx);
        j->got = j->mem[j->at];
    };
    // got starts at -1, a value no byte can have, so it shows whether the load finished.
    job far{s.mem(), PLAT_SCREEN_BYTES - 1, -1};
    EXPECT_EQ(plat_screen_whole(&s), 1);
    EXPECT_EQ(plat_screen_read(&s, load, &far), 1);
    EXPECT_EQ(far.got, 0x3c);
    ASSERT_EQ(truncate(path.c_str(), 4096), 0);
    {
        stream_capture err(PLAT_STDERR);
        // Reset because the earlier read left 0x3c here; the faulting load must end before it
        // assigns got.
        far.got = -1;
        EXPECT_EQ(plat_screen_whole(&s), 0);
        EXPECT_EQ(plat_screen_read(&s, load, &far), 0);
        EXPECT_EQ(far.got, -1);
        EXPECT_EQ(err.text(), "");
    }
    // The guard answers to faults and not to length: a read within the first 4096 bytes still
    // succeeds, though plat_screen_whole already reports the cut.
    job near{s.mem(), 100, -1};
    EXPECT_EQ(plat_screen_read(&s, load, &near), 1);
    EXPECT_EQ(near.got, 0x3c);
    plat_screen_close(&s);
    EXPECT_EQ(s.mem(), nullptr);
    sigaction(SIGBUS, &at_start, nullptr);
}

// A screen never opened is closed: closing it touches nothing.
TEST_F(ScreenFile, ANewScreenIsClosed)
{
    plat_screen s;
    EXPECT_EQ(s.mem(), nullptr);
    plat_screen_close(&s);
    EXPECT_EQ(s.mem(), nullptr);
    // Descriptor 0 is what a zeroed field would name, so closing an unopened screen must not take
    // it for a file of its own.
    EXPECT_NE(fcntl(0, F_GETFD), -1) << "standard input was closed";
}

TEST_F(ScreenFile, FileOfAnyOtherSizeIsRefusedAndLeftUnchanged)
{
    // 65535 and 65537 lie one byte either side of the accepted size. Size 0 shows that an existing
    // empty file is not treated as a missing one and filled, even when opened for writing.
    const size_t sizes[] = {0, 1, 65535, 65537, 131072};
    for (size_t size : sizes) {
        for (int16_t writable : {int16_t{1}, int16_t{0}}) {
            const std::string path = dir.file("screen");
            const std::string bytes = random_bytes(size, static_cast<uint32_t>(size));
            write_file(path, bytes);
            env.screen_at(path);
            stream_capture err(PLAT_STDERR);
            plat_screen s;
            EXPECT_EQ(plat_screen_open(&s, writable), 0) << size << " bytes";
            EXPECT_EQ(s.mem(), nullptr);
            const std::string msg = err.text();
            EXPECT_NE(msg.find(path), std::string::npos) << msg;
            EXPECT_NE(msg.find("65536"), std::string::npos) << msg;
            EXPECT_EQ(read_file(path), bytes) << size << " bytes, writable " << writable;
        }
    }
}

TEST_F(ScreenFile, ThingsThatAreNoFileAreRefusedWithoutWaiting)
{
    const std::string sub = dir.file("folder");
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {sub, fifo}) {
        for (int16_t writable : {int16_t{1}, int16_t{0}}) {
            env.screen_at(path);
            stream_capture err(PLAT_STDERR);
            plat_screen s;
            // If the open did wait, SIGALRM would end the program after ten seconds instead of
            // letting the run hang; alarm(0) cancels it once the open returns.
            alarm(10);  // opening a pipe for reading alone would wait for a writer
            EXPECT_EQ(plat_screen_open(&s, writable), 0) << path;
            alarm(0);
            EXPECT_NE(err.text().find(path), std::string::npos) << err.text();
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(sub));
    EXPECT_TRUE(std::filesystem::is_empty(sub));
}

TEST_F(ScreenFile, FailuresToCreateAreReportedAndCreateNothing)
{
    const std::string plain = dir.file("plain");
    write_file(plain, "x");
    // The first case must fail because only a writable open may create the file. In the others
    // "plain" is a regular file, so no folder can be made or entered beneath it.
    struct {
        const char* label;
        std::string path;
        int16_t writable;
    } cases[] = {
        {"read-only open of a missing file", dir.file("missing/screen"), 0},
        {"folder in the way is a file", plain + "/screen", 1},
        {"folder in the way is a file, deeper", plain + "/a/screen", 1},
    };
    for (const auto& c : cases) {
        env.screen_at(c.path);
        stream_capture err(PLAT_STDERR);
        plat_screen s;
        EXPECT_EQ(plat_screen_open(&s, c.writable), 0) << c.label;
        EXPECT_NE(err.text().find(c.path), std::string::npos) << c.label << ": " << err.text();
        EXPECT_FALSE(file_exists(c.path)) << c.label;
    }
    // The read-only open must not leave the parent folder behind either.
    EXPECT_FALSE(file_exists(dir.file("missing")));
    EXPECT_EQ(read_file(plain), "x");
}

TEST_F(ScreenFile, APathTooLongToHoldIsRefusedNotShortened)
{
    // The path would be cut to fit its buffer; the cut path must never be
    // the one opened.
    std::string path = dir.path() + "/";
    // Many one-letter folders make the whole path too long, over 5000 characters, while each name
    // in it stays short, so only the total length can be the reason for refusal.
    while (path.size() < 5000)
        path += "d/";
    path += "screen";
    env.screen_at(path);
    stream_capture err(PLAT_STDERR);
    plat_screen s;
    EXPECT_EQ(plat_screen_open(&s, 1), 0);
    EXPECT_NE(err.text(), "");
    // "d" is the first folder that creating a shortened path would make, so its absence shows that
    // nothing was begun.
    EXPECT_FALSE(file_exists(dir.file("d")));
}

}  // namespace
