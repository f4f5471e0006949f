// The folder service (host_folder.h) on this host's own file system: a new
// folder, a folder moved over nothing or an empty one, and refused over a
// folder that holds anything or a file, each leaving both sides as they
// were; files and empty folders removed.
#include <gtest/gtest.h>

#include <cerrno>

#include "host_folder.h"
#include "support/tempdir.h"

namespace {

TEST(host_folder, MadeMovedIntoPlaceAndRemoved)
{
    temp_dir dir;
    const std::string a = dir.file("a"), b = dir.file("b");
    ASSERT_TRUE(host_make_folder(a.c_str()));
    errno = 0;
    EXPECT_FALSE(host_make_folder(a.c_str()));
    EXPECT_EQ(errno, EEXIST);
    write_file(dir.file("a/x"), "x");

    // Over nothing: the folder and what it holds under the new name.
    ASSERT_TRUE(host_move_folder(a.c_str(), b.c_str()));
    EXPECT_EQ(read_file(dir.file("b/x")), "x");
    EXPECT_FALSE(file_exists(a));

    // Over an empty folder: it is replaced.
    ASSERT_TRUE(host_make_folder(a.c_str()));
    ASSERT_TRUE(host_move_folder(b.c_str(), a.c_str()));
    EXPECT_EQ(read_file(dir.file("a/x")), "x");
    EXPECT_FALSE(file_exists(b));

    // Over a folder that holds anything, or a file: refused, both kept.
    ASSERT_TRUE(host_make_folder(b.c_str()));
    write_file(dir.file("b/mine"), "mine");
    errno = 0;
    EXPECT_FALSE(host_move_folder(a.c_str(), b.c_str()));
    EXPECT_EQ(errno, ENOTEMPTY);
    write_file(dir.file("f"), "file");
    errno = 0;
    EXPECT_FALSE(host_move_folder(a.c_str(), dir.file("f").c_str()));
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_EQ(read_file(dir.file("a/x")), "x");
    EXPECT_EQ(read_file(dir.file("b/mine")), "mine");
    EXPECT_EQ(read_file(dir.file("f")), "file");

    // Removed: a folder only once it is empty.
    EXPECT_FALSE(host_remove_folder(a.c_str()));
    EXPECT_TRUE(host_remove_file(dir.file("a/x").c_str()));
    EXPECT_FALSE(host_remove_file(dir.file("a/x").c_str()));
    EXPECT_TRUE(host_remove_folder(a.c_str()));
    EXPECT_FALSE(file_exists(a));
}

}  // namespace
