// The command lines of vexa2png, png2vexa and img2vexa by the host's
// conventions: --help and --version anywhere on the line, "-" for standard
// input and output, and usage errors as they always were.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/help_text.h"
#include "support/random_bytes.h"
#include "support/run.h"
#include "support/tempdir.h"

namespace {

run_result run(const std::string& prog, std::vector<std::string> args)
{
    args.insert(args.begin(), prog);
    return run_program(program_path(prog), args);
}

std::string sh_quote(const std::string& s) { return "'" + s + "'"; }

run_result sh(const std::string& cmd) { return run_program("/bin/sh", {"sh", "-c", cmd}); }

struct front_end {
    const char* name;
    std::vector<std::string> options;  // every option it takes, as its help shows them
};

void PrintTo(const front_end& f, std::ostream* os) { *os << f.name; }

const front_end FRONT_ENDS[] = {
    {"vexa2png", {"-r", "-indexed", "-scale:N", "--help", "--version"}},
    {"png2vexa", {"-r", "-quantise", "-scale:N", "--help", "--version"}},
    {"img2vexa",
     {"-size:WxH", "-fit", "-fill", "-stretch", "-dither:", "-normalise", "-gamma:G", "-levels:", "-map:", "-bg:L",
      "-r", "--help", "--version"}},
};

class help_of : public ::testing::TestWithParam<front_end> {};

// Alone or among other words, good and bad (a usage error is not looked
// at): the help on standard output, nothing on standard error, status 0.
TEST_P(help_of, IsDosTextOnStandardOutputWithEveryOption)
{
    const front_end& f = GetParam();
    const run_result help = run(f.name, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(is_help_text(help.out, f.name, f.options));
    for (const std::vector<std::string>& line : {std::vector<std::string>{"-r", "a", "b", "--help"},
                                                 std::vector<std::string>{"-zz", "--help", "-scale:99"},
                                                 std::vector<std::string>{"--help", "--version"}}) {
        const run_result r = run(f.name, line);
        EXPECT_EQ(r.status, 0) << line[0];
        EXPECT_EQ(r.out, help.out) << line[0];
        EXPECT_EQ(r.err, "") << line[0];
    }
}

// The name and version, the first of the two words given answering.
TEST_P(help_of, VersionIsTheNameAndVersion)
{
    const front_end& f = GetParam();
    const std::string want = std::string(f.name) + " " VEXA_TEST_VERSION "\r\n";
    for (const std::vector<std::string>& line : {std::vector<std::string>{"--version"},
                                                 std::vector<std::string>{"-zz", "x", "--version", "--help"}}) {
        const run_result r = run(f.name, line);
        EXPECT_EQ(r.status, 0) << line.size();
        EXPECT_EQ(r.out, want);
        EXPECT_EQ(r.err, "");
    }
}

// A help or version that cannot be written is a failure, said on standard
// error (POSIX: /dev/full).
TEST_P(help_of, ThatCannotBeWrittenIsStatus2)
{
    for (const char* word : {"--help", "--version"}) {
        const run_result r = sh(sh_quote(program_path(GetParam().name)) + " " + word + " > /dev/full");
        EXPECT_EQ(r.status, 2) << word;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "write error standard output\r\n") << word;
    }
}

INSTANTIATE_TEST_SUITE_P(front_ends, help_of, ::testing::ValuesIn(FRONT_ENDS),
                         [](const ::testing::TestParamInfo<front_end>& info) { return info.param.name; });

// --- usage errors, as before ----------------------------------------------

struct usage_case {
    const char* prog;
    std::vector<std::string> args;
    const char* err;  // before the usage line
};

// What a converter says, then its usage, status 1, nothing on standard
// output: a word near --help is no --help, "/" alone stays an option of no
// name, and one "-" is one file name.
TEST(converter_usage, IsAsBefore)
{
    const std::string v2p = "usage: vexa2png [-r] [-indexed] [-scale:N] vexa_file png_file\r\n";
    const std::string p2v = "usage: png2vexa [-r] [-quantise] [-scale:N] png_file vexa_file\r\n";
    const usage_case cases[] = {
        {"vexa2png", {}, ""},
        {"vexa2png", {"-zz", "a", "b"}, "vexa2png: unknown option zz\r\n"},
        {"vexa2png", {"--help=yes", "a", "b"}, "vexa2png: unknown option -help=yes\r\n"},
        {"vexa2png", {"-help", "a", "b"}, "vexa2png: unknown option help\r\n"},
        {"vexa2png", {"--versions", "a", "b"}, "vexa2png: unknown option -versions\r\n"},
        {"vexa2png", {"a", "b", "-scale:9"}, "vexa2png: -scale takes a whole number from 1 to 8, as in -scale:1\r\n"},
        {"vexa2png", {"a", "/"}, "vexa2png: unknown option \r\n"},
        {"vexa2png", {"--", "a", "b"}, "vexa2png: unknown option -\r\n"},
        {"vexa2png", {"-"}, ""},
        {"png2vexa", {"-", "-indexed", "-"}, "png2vexa: unknown option indexed\r\n"},
        {"png2vexa", {"a"}, ""},
        {"png2vexa", {"-quantise=1", "-", "b"}, "png2vexa: -quantise takes no value\r\n"},
    };
    for (const usage_case& c : cases) {
        const run_result r = run(c.prog, c.args);
        const std::string line = c.args.empty() ? "" : c.args[0];
        EXPECT_EQ(r.status, 1) << c.prog << " " << line;
        EXPECT_EQ(r.out, "") << c.prog << " " << line;
        EXPECT_EQ(r.err, c.err + (std::string(c.prog) == "vexa2png" ? v2p : p2v)) << c.prog << " " << line;
    }
}

// --- "-": standard input and output ---------------------------------------

// Each way in and out: a file redirected, a pipe, both at once; the bytes
// are those of a run on named files.
TEST(converters_dash, IsStandardInputAndOutput)
{
    temp_dir dir;
    const std::string vexa = random_bytes(384, 21);
    write_file(dir.file("a.vxa"), vexa);
    ASSERT_EQ(run("vexa2png", {"-scale:2", dir.file("a.vxa"), dir.file("want.png")}).status, 0);
    const std::string png = read_file(dir.file("want.png"));
    const std::string v2p = sh_quote(program_path("vexa2png")) + " -scale:2 ";
    const std::string p2v = sh_quote(program_path("png2vexa")) + " -scale:2 ";
    const std::string a_vxa = sh_quote(dir.file("a.vxa")), want_png = sh_quote(dir.file("want.png"));
    const std::string out = sh_quote(dir.file("out"));
    struct dash_case {
        std::string cmd;
        const std::string& want;
    };
    const dash_case cases[] = {
        {v2p + "- " + out + " < " + a_vxa, png},
        {v2p + a_vxa + " - > " + out, png},
        {"cat " + a_vxa + " | " + v2p + "- - | cat > " + out, png},
        {p2v + "- " + out + " < " + want_png, vexa},
        {p2v + want_png + " - > " + out, vexa},
        {"cat " + want_png + " | " + p2v + "- - | cat > " + out, vexa},
        {v2p + "- - < " + a_vxa + " | " + p2v + "- " + out, vexa},
    };
    for (const dash_case& c : cases) {
        std::remove(dir.file("out").c_str());
        const run_result r = sh(c.cmd);
        ASSERT_EQ(r.status, 0) << c.cmd << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.cmd;
        EXPECT_EQ(read_file(dir.file("out")), c.want) << c.cmd;
    }
}

// Standard input is read as a pipe is: up to 576 bytes, the count deciding,
// so a longer input is its first 576 bytes.
TEST(converters_dash, ReadsALongerInputAsItsFirst576Bytes)
{
    temp_dir dir;
    const std::string vexa = random_bytes(576, 22);
    write_file(dir.file("long.vxa"), vexa + random_bytes(5000, 23));
    write_file(dir.file("a.vxa"), vexa);
    ASSERT_EQ(run("vexa2png", {dir.file("a.vxa"), dir.file("want.png")}).status, 0);
    const run_result r = sh("cat " + sh_quote(dir.file("long.vxa")) + " | " + sh_quote(program_path("vexa2png")) +
                            " - " + sh_quote(dir.file("out.png")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("out.png")), read_file(dir.file("want.png")));
}

// A refused input or a failed write names the stream, status 2, and the
// output file is left as it was.
TEST(converters_dash, FailuresNameTheStream)
{
    temp_dir dir;
    const std::string vexa = random_bytes(576, 24);
    write_file(dir.file("a.vxa"), vexa);
    write_file(dir.file("empty"), "");
    ASSERT_EQ(run("vexa2png", {dir.file("a.vxa"), dir.file("a.png")}).status, 0);
    const std::string v2p = sh_quote(program_path("vexa2png")), p2v = sh_quote(program_path("png2vexa"));
    const std::string a_vxa = sh_quote(dir.file("a.vxa")), a_png = sh_quote(dir.file("a.png"));
    const std::string old = sh_quote(dir.file("old"));
    struct failure {
        std::string cmd;
        std::string err;
    };
    const std::string sizes = " a vexa file is 576, 256 or 384 bytes (a longer one is read as its first 576)\r\n";
    const failure cases[] = {
        {v2p + " - " + old + " < " + sh_quote(dir.file("empty")), "standard input is 0 bytes;" + sizes},
        {"head -c 300 " + a_vxa + " | " + v2p + " - " + old, "standard input is 300 bytes;" + sizes},
        {v2p + " - " + old + " <&-", "standard input is 0 bytes;" + sizes},
        {v2p + " " + a_vxa + " - > /dev/full", "write error standard output\r\n"},
        {p2v + " - " + old + " < " + a_vxa, "standard input is not a PNG\r\n"},
        {"head -c 100 " + a_png + " | " + p2v + " - " + old, "standard input is a truncated PNG\r\n"},
        {p2v + " " + a_png + " - > /dev/full", "write error standard output\r\n"},
    };
    for (const failure& c : cases) {
        write_file(dir.file("old"), "old contents");
        const run_result r = sh(c.cmd);
        EXPECT_EQ(r.status, 2) << c.cmd;
        EXPECT_EQ(r.err, c.err) << c.cmd;
        EXPECT_EQ(read_file(dir.file("old")), "old contents") << c.cmd;
    }
}

}  // namespace
