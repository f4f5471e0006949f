// The folders on the way to a file, walked for the host that makes them:
// each one in turn, from the first past the root, in the host's own form.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "host_path.h"

namespace {

// The folders handed over, and the one that is refused (none when empty).
template <typename Char>
struct folders {
    std::vector<std::basic_string<Char>> asked;
    std::basic_string<Char> refused;

    bool make(const Char* dir)
    {
        asked.emplace_back(dir);
        if (asked.back() != refused)
            return true;
        errno = EACCES;
        return false;
    }
};

TEST(host_make_parent_folders, HandsOverEachFolderInTurnAndStopsAtTheFirstRefused)
{
    struct walk_case {
        std::string path;
        std::size_t first;  // where the folders begin
        std::string refused;
        bool made;
        std::vector<std::string> asked;
    };
    const walk_case cases[] = {
        {"/a/bc/d/screen", 1, "", true, {"/a", "/a/bc", "/a/bc/d"}},
        {"/screen", 1, "", true, {}},
        {"screen", 0, "", true, {}},
        {"a//b/", 0, "", true, {"a", "a/", "a//b"}},
        {"/a/bc/d/screen", 1, "/a/bc", false, {"/a", "/a/bc"}},
        {"/a/bc/d/screen", 3, "", true, {"/a/bc", "/a/bc/d"}},
    };
    for (const walk_case& c : cases) {
        std::string path = c.path;
        folders<char> f;
        f.refused = c.refused;
        errno = 0;
        const bool made = host_make_parent_folders(path.data(), path.data() + c.first, '/',
                                                   [&f](const char* dir) { return f.make(dir); });
        EXPECT_EQ(made, c.made) << c.path;
        EXPECT_EQ(f.asked, c.asked) << c.path;
        EXPECT_EQ(path, c.path) << "put back";
        if (!c.made) {
            EXPECT_EQ(errno, EACCES) << c.path;
        }
    }
}

// A host's own characters and separator, and no folders at all for a null
// start (a device is in no folder).
TEST(host_make_parent_folders, TakesTheHostsCharactersAndSeparator)
{
    std::wstring path = L"\\\\?\\C:\\Users\\me\\vexa\\screen";
    folders<wchar_t> f;
    EXPECT_TRUE(host_make_parent_folders(path.data(), path.data() + 7, L'\\',
                                         [&f](const wchar_t* dir) { return f.make(dir); }));
    const std::vector<std::wstring> want = {L"\\\\?\\C:\\Users", L"\\\\?\\C:\\Users\\me",
                                            L"\\\\?\\C:\\Users\\me\\vexa"};
    EXPECT_EQ(f.asked, want);

    std::wstring device = L"\\\\.\\NUL";
    folders<wchar_t> none;
    EXPECT_TRUE(host_make_parent_folders(device.data(), static_cast<wchar_t*>(nullptr), L'\\',
                                         [&none](const wchar_t* dir) { return none.make(dir); }));
    EXPECT_TRUE(none.asked.empty());
}

TEST(host_path_join, JoinsWithinTheRoomAndSaysWhenItDoesNotFit)
{
    char out[HOST_PATH_ROOM];
    ASSERT_TRUE(host_path_join(out, "/tmp/", "screen"));
    EXPECT_STREQ(out, "/tmp/screen");
    ASSERT_TRUE(host_path_join(out, out, ".tmp"));  // the first piece at the start of out
    EXPECT_STREQ(out, "/tmp/screen.tmp");
    const std::string fills(HOST_PATH_ROOM - 2, 'a');
    EXPECT_TRUE(host_path_join(out, fills, "b"));  // its NUL the last byte
    EXPECT_EQ(std::string(out), fills + "b");
    errno = 0;
    EXPECT_FALSE(host_path_join(out, fills, "bc"));
    EXPECT_EQ(errno, ENAMETOOLONG);
}

}  // namespace
