/*
 * Runs the Windows host functions against real files, environment variables and child processes,
 * and compares bytes, messages and errno values exactly. The screen tests steer plat_screen_open
 * through VEXA_SCREEN and LOCALAPPDATA, which belong to the whole process, so a fixture restores
 * them after each test. The replacement tests follow the order open, write, then commit or cancel,
 * and list the folder afterwards to catch stray temporary files. Others start a program and judge
 * it by its status and error text, or call one host function and check its answer directly.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <windows.h>

#include "dos_out.h"
#include "host_codepage.h"
#include "host_file.h"
#include "host_font.h"
#include "host_replace.h"
#include "host_state.h"
#include "long_path.h"
#include "screen_file.h"
#include "support/capture.h"
#include "support/random_bytes.h"
#include "support/run.h"
#include "support/tempdir.h"

namespace {

// Sets VEXA_SCREEN and LOCALAPPDATA for one test and puts them back after.
class screen_env {
public:
    // The old values are copied into strings here, before a test can call set(), because the
    // pointer getenv returns may not outlive a later change to the environment.
    screen_env() : screen_(get("VEXA_SCREEN")), local_(get("LOCALAPPDATA")) {}
    ~screen_env()
    {
        put("VEXA_SCREEN", screen_);
        put("LOCALAPPDATA", local_);
    }
    // A copy would put the saved values back a second time, perhaps in the middle of another test.
    screen_env(const screen_env&) = delete;
    screen_env& operator=(const screen_env&) = delete;

    // Both variables are replaced on every call, so nothing carries over from an earlier case;
    // nullopt unsets the variable.
    void set(std::optional<std::string> screen, std::optional<std::string> local)
    {
        put("VEXA_SCREEN", screen);
        put("LOCALAPPDATA", local);
    }

private:
    static std::optional<std::string> get(const char* name)
    {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void put(const char* name, const std::optional<std::string>& v)
    {
        // On Windows _putenv_s with an empty value removes the variable, so nullopt becomes
        // "unset". A variable can therefore not be set to an empty string through this class.
        _putenv_s(name, v ? v->c_str() : "");
    }
    std::optional<std::string> screen_, local_;
};

// The names in a folder, however long its path, in the order they come
// and with blanks between ("." and ".." left out).  (The C++ library's
// folder listing does not reach past 260 characters here.)
std::string names_in(const std::string& folder)
{
    // The wildcard goes in before the conversion, so that the pattern as a whole gets the form
    // that long paths need.
    const long_path path((folder + "\\*").c_str());
    std::string names;
    WIN32_FIND_DATAW found;
    // A path that could not be converted takes the same way out as a failed search, so the caller
    // sees one kind of failure text, which cannot equal an expected list of names.
    const HANDLE h = path ? FindFirstFileW(path.get(), &found) : INVALID_HANDLE_VALUE;
    if (h == INVALID_HANDLE_VALUE)
        return "(cannot list " + folder + ")";
    // FindFirstFileW has already delivered the first entry, hence the test at the bottom. A
    // continue in a do-while still evaluates that condition, so skipping "." moves on to the next
    // entry.
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        names += (names.empty() ? "" : " ") + std::filesystem::path(name).string();
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
}

class Win32Screen : public ::testing::Test {
protected:
    // Declared before dir, so it is destroyed after it: the environment is put back once the
    // temporary folder object is gone.
    screen_env env;
    temp_dir dir;
};

TEST_F(Win32Screen, PathComesFromVexaScreenThenAnAbsoluteLocalAppData)
{
    // VEXA_SCREEN wins and is taken as it stands, even when relative. LOCALAPPDATA counts only
    // when absolute, with a drive and either slash or as a server share, and gets \vexa\screen
    // added: c:/L gives c:/L\vexa\screen. C:L is refused because it means L under the current
    // folder of drive C.
    struct {
        std::optional<std::string> screen, local;
        const char* path;   // null: no path
    } cases[] = {
        {"D:\\s\\screen", "C:\\Users\\u\\AppData\\Local", "D:\\s\\screen"},
        {"rel\\screen", "C:\\L", "rel\\screen"},
        {std::nullopt, "C:\\L", "C:\\L\\vexa\\screen"},
        {std::nullopt, "c:/L", "c:/L\\vexa\\screen"},
        {std::nullopt, "\\\\server\\share", "\\\\server\\share\\vexa\\screen"},
        {std::nullopt, "relative\\L", nullptr},   // only an absolute folder counts
        {std::nullopt, "C:L", nullptr},
        {std::nullopt, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        env.set(c.screen, c.local);
        const char* got = plat_screen_path();
        const std::string label = "VEXA_SCREEN=" + c.screen.value_or("(unset)") + " LOCALAPPDATA=" +
                                  c.local.value_or("(unset)");
        if (c.path == nullptr)
            EXPECT_EQ(got, nullptr) << label;
        else
            EXPECT_STREQ(got, c.path) << label;
    }
    // With neither variable set there is no path to try, so the open returns 0 and names both
    // variables in its message.
    env.set(std::nullopt, std::nullopt);
    stream_capture err(PLAT_STDERR);
    plat_screen s;
    EXPECT_EQ(plat_screen_open(&s, 1), 0);
    EXPECT_EQ(err.text(), "cannot find the screen: set VEXA_SCREEN or LOCALAPPDATA\r\n");
}

TEST_F(Win32Screen, MissingScreenIsCreatedAsZerosWithItsFolders)
{
    env.set(std::nullopt, dir.path());
    stream_capture err(PLAT_STDERR);
    plat_screen s;
    ASSERT_EQ(plat_screen_open(&s, 1), 1);
    // The first and last bytes are marked, so a mapping that is too short or starts at the wrong
    // offset shows up.
    s.mem()[0] = 0xC3;
    s.mem()[PLAT_SCREEN_BYTES - 1] = 0x3C;
    // A second mapping, read-only, sees the same bytes at once.
    plat_screen t;
    ASSERT_EQ(plat_screen_open(&t, 0), 1);
    EXPECT_EQ(t.mem()[0], 0xC3);
    EXPECT_EQ(t.mem()[PLAT_SCREEN_BYTES - 1], 0x3C);
    EXPECT_EQ(plat_screen_whole(&t), 1);
    plat_screen_close(&t);
    plat_screen_close(&s);
    EXPECT_EQ(err.text(), "");

    // The expected file is 65536 zero bytes with only the two marks in it. This proves both that a
    // new screen starts as zeros and that writes to the mapping reach the file.
    std::string want(PLAT_SCREEN_BYTES, '\0');
    want.front() = '\xC3';
    want.back() = '\x3C';
    EXPECT_TRUE(read_file(dir.path() + "\\vexa\\screen") == want);
    // Counts whatever is not the screen itself; creating it must leave no helper file in the
    // folder.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() + "\\vexa"))
        entries += e.path().filename() == "screen" ? 0 : 1;
    EXPECT_EQ(entries, 0) << "a temporary file was left behind";
}

TEST_F(Win32Screen, WhatIsNoScreenFileIsRefusedWithTheMessagesOfEveryHost)
{
    const std::string path = dir.file("screen");
    env.set(path, std::nullopt);
    // An empty file, one byte short and one byte long: only exactly 65536 bytes is accepted. The
    // size also seeds the content, so each case has its own bytes.
    for (size_t size : {size_t{0}, size_t{65535}, size_t{65537}}) {
        const std::string before = random_bytes(size, static_cast<uint32_t>(size));
        write_file(path, before);
        // Asking for write access must not make the open extend, cut or recreate a file of the
        // wrong size, so both modes give the same message. The bytes are compared after both
        // attempts.
        for (int16_t writable : {int16_t{0}, int16_t{1}}) {
            stream_capture err(PLAT_STDERR);
            plat_screen s;
            EXPECT_EQ(plat_screen_open(&s, writable), 0);
            EXPECT_EQ(err.text(), "screen " + path + " is not a 65536-byte screen file; left unchanged\r\n");
        }
        EXPECT_TRUE(read_file(path) == before) << size;
    }
    std::filesystem::remove(path);

    std::filesystem::create_directory(path);
    {
        // A folder under the screen's name gives different messages by mode: the writable open
        // fails as an open, while the read-only one below gets as far as the check for a screen
        // file.
        stream_capture err(PLAT_STDERR);
        plat_screen s;
        EXPECT_EQ(plat_screen_open(&s, 1), 0);
        EXPECT_EQ(err.text(), "cannot open screen " + path + ": Is a directory\r\n");
    }
    {
        stream_capture err(PLAT_STDERR);
        plat_screen s;
        EXPECT_EQ(plat_screen_open(&s, 0), 0);
        EXPECT_EQ(err.text(), "screen " + path + " is not a 65536-byte screen file; left unchanged\r\n");
    }
    // The null device can be opened but has no 65536 bytes, so it must end at the same refusal as
    // a file of the wrong size.
    env.set("NUL", std::nullopt);
    {
        stream_capture err(PLAT_STDERR);
        plat_screen s;
        EXPECT_EQ(plat_screen_open(&s, 1), 0);
        EXPECT_EQ(err.text(), "screen NUL is not a 65536-byte screen file; left unchanged\r\n");
    }
    // A read-only open does not create the file.
    env.set(dir.file("none"), std::nullopt);
    {
        stream_capture err(PLAT_STDERR);
        plat_screen s;
        EXPECT_EQ(plat_screen_open(&s, 0), 0);
        EXPECT_EQ(err.text(), "cannot open screen " + dir.file("none") + ": No such file or directory\r\n");
        EXPECT_FALSE(file_exists(dir.file("none")));
    }
    // A folder cannot be made where a file stands.
    write_file(dir.file("plain"), "x");
    // The parent of the wanted screen is a plain file here, so creating the missing folders fails,
    // and the message says "create" rather than "open".
    env.set(dir.file("plain") + "\\screen", std::nullopt);
    {
        stream_capture err(PLAT_STDERR);
        plat_screen s;
        EXPECT_EQ(plat_screen_open(&s, 1), 0);
        EXPECT_EQ(err.text(), "cannot create screen " + dir.file("plain") + "\\screen: Not a directory\r\n");
    }
}

// A state folder whose path is longer than 300 characters is made, with
// the screen in it and nothing beside the screen.
TEST_F(Win32Screen, ALongStateFolderIsMadeWithTheScreen)
{
    std::string local = dir.path();
    // Five folders of 60 letters with their backslashes add 5 * 61 = 305 characters to the
    // temporary path, which puts it past the 260-character limit while each single name stays
    // legal.
    for (char c = 'a'; c <= 'e'; ++c)
        local += "\\" + std::string(60, c);
    env.set(std::nullopt, local);
    stream_capture err(PLAT_STDERR);
    plat_screen s;
    ASSERT_EQ(plat_screen_open(&s, 1), 1);
    // Writing the last byte and reading it through a second mapping shows that the whole file is
    // mapped under the long path too.
    s.mem()[PLAT_SCREEN_BYTES - 1] = 0x3C;
    plat_screen t;
    ASSERT_EQ(plat_screen_open(&t, 0), 1);
    EXPECT_EQ(t.mem()[PLAT_SCREEN_BYTES - 1], 0x3C);
    plat_screen_close(&t);
    plat_screen_close(&s);
    EXPECT_EQ(err.text(), "");

    const std::string folder = local + "\\vexa";
    EXPECT_EQ(std::filesystem::file_size(folder + "\\screen"), static_cast<std::uintmax_t>(PLAT_SCREEN_BYTES));
    // Comparing the whole listing checks two things at once: the screen is there, and no second
    // name follows it.
    EXPECT_EQ(names_in(folder), "screen") << "a temporary file was left behind";
}

// Every name reaches the wide calls as its full path marked \\?\ (which
// lifts the 260-character limit on every Windows), resolved as Windows
// resolves a name; a device, the console and a name already in one of
// those forms keep their own.
TEST(Win32Names, ALongPathIsTheFullPathWithThePrefix)
{
    std::wstring cwd(MAX_PATH, L'\0');
    // On success the call returns the length without the closing zero, so the resize cuts the
    // buffer down to the path itself. A failure returns 0 and leaves the empty string that the
    // next line stops on.
    cwd.resize(GetCurrentDirectoryW(MAX_PATH, cwd.data()));
    ASSERT_FALSE(cwd.empty());
    const std::wstring here = L"\\\\?\\" + cwd + L"\\";
    const std::string long_name(300, 'n');
    struct {
        std::string name;
        std::wstring path;
    } cases[] = {
        {"out.vxa", here + L"out.vxa"},
        {"a/b/../c/./out.vxa", here + L"a\\c\\out.vxa"},
        {"out. ", here + L"out"},
        {long_name, here + std::wstring(300, L'n')},
        {"顔\\画像.vxa", here + L"顔\\画像.vxa"},
        {"C:\\x\\y.vxa", L"\\\\?\\C:\\x\\y.vxa"},
        {"c:/x/y.vxa", L"\\\\?\\c:\\x\\y.vxa"},
        {"\\\\server\\share\\x.vxa", L"\\\\?\\UNC\\server\\share\\x.vxa"},
        {"//server/share/x.vxa", L"\\\\?\\UNC\\server\\share\\x.vxa"},
        {"\\\\?\\C:\\a/b", L"\\\\?\\C:\\a/b"},
        {"\\\\.\\pipe\\p", L"\\\\.\\pipe\\p"},
        {"NUL", L"\\\\.\\NUL"},
        {"nul", L"\\\\.\\nul"},
        {"CONOUT$", L"CONOUT$"},
        {"conin$", L"conin$"},
    };
    for (const auto& c : cases) {
        const long_path p(c.name.c_str());
        ASSERT_TRUE(p) << c.name;
        EXPECT_TRUE(std::wstring(p.get()) == c.path) << c.name;
    }
    // An empty name gives ENOENT, and bytes that are not valid UTF-8 give EILSEQ. errno is cleared
    // before each conversion so that a value left from earlier cannot pass for the right one.
    for (const auto& [name, err] : {std::pair<const char*, int>{"", ENOENT}, {"\xff\xfe.vxa", EILSEQ}}) {
        errno = 0;
        const long_path p(name);
        EXPECT_FALSE(p) << name;
        EXPECT_EQ(errno, err) << name;
    }
}

TEST(Win32Replace, TheNewFileTakesTheNameWholeAndNothingIsLeftBeside)
{
    temp_dir dir;
    const std::string target = dir.file("out.vxa");
    write_file(target, "old");
    // Bytes a text-mode C runtime would change: CR LF, a lone LF, Ctrl-Z.
    const std::string bytes = std::string("a\r\nb\nc\x1a" "d", 8) + random_bytes(1000, 3);
    host_replace* r = host_replace_open(target.c_str());
    ASSERT_NE(r, nullptr);
    // The count written must be all 1008 bytes, eight chosen and 1000 random; a handle that
    // translated line ends would store something else, which the comparison after the commit would
    // show.
    ASSERT_EQ(host_write(host_replace_handle(r), bytes.data(), static_cast<int32_t>(bytes.size())),
              static_cast<int32_t>(bytes.size()));
    // Until the commit, a reader of the target still gets the old content, so the new bytes must
    // be going somewhere else.
    EXPECT_EQ(read_file(target), "old");
    ASSERT_TRUE(host_replace_commit(r));
    EXPECT_TRUE(read_file(target) == bytes);

    // The second round ends in a cancel instead: the three bytes written are dropped and the
    // target keeps what the commit gave it. Each opened replacement is finished by one of the two
    // calls, and r is not used after it.
    r = host_replace_open(target.c_str());
    ASSERT_NE(r, nullptr);
    host_write(host_replace_handle(r), "new", 3);
    host_replace_cancel(r);
    EXPECT_TRUE(read_file(target) == bytes);

    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        entries += e.path().filename() == "out.vxa" ? 0 : 1;
    EXPECT_EQ(entries, 0) << "a temporary file was left behind";

    // A folder in the way is refused at the opening, as a missing folder
    // is, and the folder stays.
    std::filesystem::create_directory(dir.file("folder"));
    EXPECT_EQ(host_replace_open(dir.file("folder").c_str()), nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder")));
    EXPECT_EQ(host_replace_open(dir.file("no\\such\\out.vxa").c_str()), nullptr);
    // No name at all: nothing is made in the current folder.
    EXPECT_EQ(host_replace_open(""), nullptr);
}

// What cannot or must not be replaced, as a program reports it: a folder
// and a file marked read-only (refused whoever runs the program: the mark
// is what the user sees), each left as it was; and the null device, which
// is written as it is, as /dev/null is elsewhere.
TEST(Win32Replace, FoldersReadOnlyFilesAndDevicesAsTheOutput)
{
    temp_dir dir;
    std::string picture;
    for (int row = 0; row < 32; ++row)
        picture += std::string(32, '/') + "\n";
    // The picture is 32 lines of 32 characters, which txt2vexa accepts, as the runs to the null
    // device below show with status 0. The refusals before them therefore come from the output
    // name and not from the input.
    write_file(dir.file("pic.txt"), picture);
    auto txt2vexa = [&](const std::string& out) {
        return run_program(program_path("txt2vexa"), {"txt2vexa", dir.file("pic.txt"), out});
    };

    const std::string folder = dir.file("folder");
    std::filesystem::create_directory(folder);
    run_result r = txt2vexa(folder);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cannot open " + folder + "\r\n");
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    const std::string marked = dir.file("marked.vxa");
    write_file(marked, "old");
    ASSERT_TRUE(SetFileAttributesA(marked.c_str(), FILE_ATTRIBUTE_READONLY));
    r = txt2vexa(marked);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cannot open " + marked + "\r\n");
    EXPECT_TRUE(read_file(marked) == "old");
    EXPECT_NE(GetFileAttributesA(marked.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    // The same refusal is checked inside this process, where errno can be seen: EACCES, already at
    // the opening and before anything is written.
    errno = 0;
    host_replace* opened = host_replace_open(marked.c_str());
    EXPECT_EQ(opened, nullptr);
    EXPECT_EQ(errno, EACCES);
    // Reached only when the check above has failed; cancelling ends the replacement so that the
    // rest of the test can go on.
    if (opened != nullptr)
        host_replace_cancel(opened);
    // DeleteFile refuses a file marked read-only, so the mark is taken off before the file has to
    // be removed.
    SetFileAttributesA(marked.c_str(), FILE_ATTRIBUTE_NORMAL);

    for (const char* device : {"NUL", "nul"}) {
        r = run_program(program_path("txt2vexa"), {"txt2vexa", dir.file("pic.txt"), device}, {}, dir.path());
        EXPECT_EQ(r.status, 0) << device << ": " << r.err;
        EXPECT_EQ(r.err, "");
    }
    // The three names the test made itself are expected. Anything else would be a leftover of a
    // refused run, or a real file made for the device name.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        entries += e.path().filename() == "pic.txt" || e.path().filename() == "folder" || e.path().filename() == "marked.vxa" ? 0 : 1;
    EXPECT_EQ(entries, 0) << "a file was left beside the targets";
}

TEST(Win32Files, ReadAndLengthSeeEveryByteWhateverItIs)
{
    temp_dir dir;
    // Ctrl-Z comes first because a text-mode read would stop there and return nothing; the mixed
    // CR and LF would be changed by such a read as well.
    const std::string bytes = std::string("\x1a\r\n\n\r\r\n", 7) + random_bytes(5000, 8);
    write_file(dir.file("f"), bytes);
    const int fd = host_open_read(dir.file("f").c_str());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(host_file_length(fd), static_cast<int32_t>(bytes.size()));
    // The buffer is ten bytes larger than the file, so the read must return the true count, 5007,
    // and not simply fill what it was given.
    std::string got(bytes.size() + 10, '\0');
    EXPECT_EQ(host_read(fd, got.data(), static_cast<int32_t>(got.size())), static_cast<int32_t>(bytes.size()));
    got.resize(bytes.size());
    EXPECT_TRUE(got == bytes);
    host_close(fd);
    // A folder is not a readable file: the opening itself fails with -1.
    EXPECT_EQ(host_open_read(dir.path().c_str()), -1);
}

TEST(Win32Font, DefaultFileIsBesideTheProgram)
{
    char exe[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, exe, MAX_PATH), 0u);
    std::string want = exe;
    want = want.substr(0, want.rfind('\\') + 1) + "unifont_jp.hex";
    EXPECT_EQ(std::string(host_font_default()), want);
}

TEST(Win32Codepage, DoubleByteCodesThroughCodePage932)
{
    // The lookups stand between the open and the close. The first four pairs have a character;
    // 0x85 0x40 is unassigned in code page 932 and 0x7F is never a second byte, so these two must
    // give HOST_NO_CHAR.
    ASSERT_TRUE(host_cp932_open());
    EXPECT_EQ(host_cp932_pair(0x82, 0xA0), 0x3042u);
    EXPECT_EQ(host_cp932_pair(0x81, 0x40), 0x3000u);
    EXPECT_EQ(host_cp932_pair(0x88, 0x9F), 0x4E9Cu);
    EXPECT_EQ(host_cp932_pair(0x81, 0x5F), 0xFF3Cu);   // the full-width backslash
    EXPECT_EQ(host_cp932_pair(0x85, 0x40), HOST_NO_CHAR);
    EXPECT_EQ(host_cp932_pair(0x81, 0x7F), HOST_NO_CHAR);
    host_cp932_close();
}

// A process without a console (DETACHED_PROCESS, as run_program starts
// it) has no keyboard: it says so once, and nothing waits.
TEST(Win32Keys, WithoutAConsoleTheKeyboardSaysSoOnceAndNothingWaits)
{
    const run_result r = run_program(KEY_PROBE, {"key_probe"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "-1 -1\n");
    // Only the start and the end of the message are fixed here. The reason between the brackets is
    // the system's text and is left unchecked.
    const std::string start = "no terminal for key input (CONIN$: ";
    EXPECT_EQ(r.err.compare(0, start.size(), start), 0) << r.err;
    // The size is tested first because it is unsigned: with fewer than three characters the
    // subtraction would wrap, and substr would throw instead of letting the check fail.
    EXPECT_EQ(r.err.substr(r.err.size() < 3 ? 0 : r.err.size() - 3), ")\r\n") << r.err;
    // The first line feed is also the last character, so the message was printed exactly once.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

}  // namespace
