// vexascreen grab, the inverse of vexashow: a picture drawn at any column and
// row, the wrapped ones too, is cut out again byte for byte.
#include <gtest/gtest.h>

#include <cstring>

#include "screen_fixture.h"
#include "support/random_bytes.h"

namespace {

struct grab_case {
    const char* x;
    const char* y;
};

void PrintTo(const grab_case& c, std::ostream* os) { *os << c.x << "," << c.y; }

class grab_at : public ::testing::TestWithParam<grab_case> {};

// On a screen of random bytes (so that every pixel around the picture
// differs from it somewhere), each size, plain and reversed.
TEST_P(grab_at, GivesBackWhatVexashowDrew)
{
    const grab_case& c = GetParam();
    test_screen screen;
    const std::string noise = random_bytes(65536, 5);
    struct { int bytes; const char* size; } sizes[] = {{576, "48x48"}, {256, "32x32"}, {384, "64x24"}};
    for (const auto& s : sizes) {
        for (bool reverse : {false, true}) {
            std::memcpy(screen.mem(), noise.data(), noise.size());
            const std::string image = random_bytes(static_cast<std::size_t>(s.bytes), static_cast<uint32_t>(s.bytes) + reverse);
            write_file(screen.file("a.vxa"), image);
            std::vector<std::string> show{"vexashow", screen.file("a.vxa"), c.x, c.y};
            std::vector<std::string> grab{"vexascreen", "grab", c.x, c.y, s.size, screen.file("b.vxa")};
            if (reverse) {
                show.insert(show.begin() + 1, "-r");
                grab.push_back("-r");
            }
            run_result r = run_program(program_path("vexashow"), show, screen.env());
            ASSERT_EQ(r.status, 0) << r.err;
            r = run_program(vexascreen_path(), grab, screen.env());
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out + r.err, "");
            EXPECT_EQ(read_file(screen.file("b.vxa")), image) << s.size << (reverse ? " -r" : "");
        }
    }
}

// Inside the visible area, at a column within a byte, at its edges, off it
// in screen memory, and wrapped at 16 bits in x, in y and in both (65535 is
// -1; "70000" wraps to 4464).
INSTANTIATE_TEST_SUITE_P(places, grab_at,
                         ::testing::Values(grab_case{"0", "0"}, grab_case{"101", "50"}, grab_case{"600", "220"},
                                           grab_case{"639", "239"}, grab_case{"700", "250"},
                                           grab_case{"65535", "10"}, grab_case{"65500", "65530"},
                                           grab_case{"10", "65535"}, grab_case{"16370", "32760"},
                                           grab_case{"70000", "+7"}, grab_case{"3", "32767"}));

// Without -r on one side only, the grab is the picture reversed; the screen
// itself is only read.
TEST(grab, ReversesWithROnlyAndLeavesTheScreenAlone)
{
    test_screen screen;
    const std::string image = random_bytes(576, 9);
    write_file(screen.file("a.vxa"), image);
    ASSERT_EQ(run_program(program_path("vexashow"), {"vexashow", screen.file("a.vxa"), "3", "5"}, screen.env()).status, 0);
    const std::string before = read_file(screen.path());
    run_result r = screen.run({"grab", "3", "5", "48x48", screen.file("b.vxa"), "-r"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string reversed = image;
    for (char& ch : reversed)
        ch = static_cast<char>(ch ^ 0xFF);
    EXPECT_EQ(read_file(screen.file("b.vxa")), reversed);
    EXPECT_EQ(read_file(screen.path()), before);
}

TEST(grab, BadParametersGiveUsageAndWriteNothing)
{
    test_screen screen;
    for (auto args : {std::vector<std::string>{"0", "0", "48x48"}, std::vector<std::string>{"0", "0", "50x50", "OUT"},
                      std::vector<std::string>{"0", "0", "48X48", "OUT"},
                      std::vector<std::string>{"0", "0", "24x64", "OUT"},
                      std::vector<std::string>{"0", "0", "48x48", "OUT", "-tall"},
                      std::vector<std::string>{"0", "0", "48x48", "OUT", "-r:1"}}) {
        std::vector<std::string> argv{"vexascreen", "grab"};
        for (const std::string& a : args)
            argv.push_back(a == "OUT" ? screen.file("out.vxa") : a);
        run_result r = run_program(vexascreen_path(), argv, screen.env());
        EXPECT_EQ(r.status, 1) << args[2];
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;
        EXPECT_FALSE(file_exists(screen.file("out.vxa")));
    }
    run_result r = screen.run({"grab", "0", "0", "50x50", "x"});
    EXPECT_EQ(r.err.substr(0, r.err.find("\r\n") + 2),
              "grab: give a column, a row, a size (48x48, 32x32 or 64x24) and a file name\r\n");
}

TEST(grab, AFileThatCannotBeWrittenGivesStatus2)
{
    test_screen screen;
    const std::string out = screen.file("missing/b.vxa");
    run_result r = screen.run({"grab", "0", "0", "32x32", out});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cannot open " + out + ": No such file or directory\r\n");
}

}  // namespace
