// The command lines of vexa2png, png2vexa and img2vexa by the host's
// conventions: --help and --version anywhere on the line, "-" for standard
// input and output, "--" ending the options, a word that begins with "/" a
// path, every occurrence of an option checked and the last one counting;
// usage errors; and the inputs the programs refuse.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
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
// error (POSIX: /dev/full, or standard output closed when the program
// starts).
TEST_P(help_of, ThatCannotBeWrittenIsStatus2)
{
    for (const char* word : {"--help", "--version"}) {
        for (const char* to : {" > /dev/full", " >&-"}) {
            const run_result r = sh(sh_quote(program_path(GetParam().name)) + " " + word + to);
            EXPECT_EQ(r.status, 2) << word << to;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "write error standard output\r\n") << word << to;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(front_ends, help_of, ::testing::ValuesIn(FRONT_ENDS),
                         [](const ::testing::TestParamInfo<front_end>& info) { return info.param.name; });

// --- usage errors ---------------------------------------------------------

struct usage_case {
    const char* prog;
    std::vector<std::string> args;
    const char* err;  // before the usage line
};

// What a converter says, then its usage, status 1, nothing on standard
// output: an unknown option quoted as typed, a word near --help is no
// --help, and "/" alone, "-" and a word after "--" are each one file name.
TEST(converter_usage, SaysWhatIsWrongThenTheUsage)
{
    const std::string v2p =
        "usage: vexa2png [-r] [-indexed] [-scale:N] [-sheet:COLUMNS] [-gap:N] [-labels] vexa_file... png_file\r\n";
    const std::string p2v = "usage: png2vexa [-r] [-quantise] [-scale:N] png_file vexa_file\r\n";
    const usage_case cases[] = {
        {"vexa2png", {}, ""},
        {"vexa2png", {"-zz", "a", "b"}, "vexa2png: unknown option -zz\r\n"},
        {"vexa2png", {"--help=yes", "a", "b"}, "vexa2png: unknown option --help=yes\r\n"},
        {"vexa2png", {"-help", "a", "b"}, "vexa2png: unknown option -help\r\n"},
        {"vexa2png", {"--versions", "a", "b"}, "vexa2png: unknown option --versions\r\n"},
        {"vexa2png", {"---", "a", "b"}, "vexa2png: unknown option ---\r\n"},
        {"vexa2png", {"a", "b", "-scale:9"}, "vexa2png: -scale takes a whole number from 1 to 8, as in -scale:1\r\n"},
        {"vexa2png", {"/"}, ""},
        {"vexa2png", {"-r", "--", "-indexed"}, ""},
        {"vexa2png", {"-"}, ""},
        // A sheet: of no columns, of no vexa file; its options, and many
        // vexa files, without it (nothing read or written: c is never made).
        {"vexa2png", {"-sheet:0", "a", "b"}, "vexa2png: -sheet takes a whole number from 1 to 1000, as in -sheet:1\r\n"},
        {"vexa2png", {"-sheet:2", "b"}, ""},
        {"vexa2png", {"-sheet:2", "-gap:65", "a", "b"}, "vexa2png: -gap takes a whole number from 0 to 64, as in -gap:4\r\n"},
        {"vexa2png", {"-labels", "a", "b"}, "vexa2png: -gap and -labels go with -sheet\r\n"},
        {"vexa2png", {"-gap:0", "a", "b"}, "vexa2png: -gap and -labels go with -sheet\r\n"},
        {"vexa2png", {"a", "b", "c"}, "vexa2png: several vexa files go with -sheet\r\n"},
        {"png2vexa", {"-", "-indexed", "-"}, "png2vexa: unknown option -indexed\r\n"},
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
    const std::string i2v = sh_quote(program_path("img2vexa"));
    const failure cases[] = {
        {v2p + " - " + old + " < " + sh_quote(dir.file("empty")), "standard input is 0 bytes;" + sizes},
        {"head -c 300 " + a_vxa + " | " + v2p + " - " + old, "standard input is 300 bytes;" + sizes},
        {v2p + " - " + old + " <&-", "standard input is 0 bytes;" + sizes},
        // A read that fails, with the host's reason: standard input a folder.
        {v2p + " - " + old + " < " + sh_quote(dir.path()), "cannot read standard input: Is a directory\r\n"},
        {p2v + " - " + old + " < " + sh_quote(dir.path()), "cannot read standard input: Is a directory\r\n"},
        {i2v + " - " + old + " < " + sh_quote(dir.path()), "cannot read standard input: Is a directory\r\n"},
        {v2p + " " + a_vxa + " - > /dev/full", "write error standard output: No space left on device\r\n"},
        {v2p + " - " + old + " < " + a_png, "standard input is a PNG picture, not a vexa image: img2vexa reads it\r\n"},
        {p2v + " - " + old + " < " + a_vxa, "standard input is not a PNG\r\n"},
        {"head -c 100 " + a_png + " | " + p2v + " - " + old, "standard input is a truncated PNG\r\n"},
        {p2v + " " + a_png + " - > /dev/full", "write error standard output: No space left on device\r\n"},
        // Standard output closed when the program starts: nothing reaches it.
        {v2p + " " + a_vxa + " - >&-", "write error standard output\r\n"},
        {p2v + " " + a_png + " - >&-", "write error standard output\r\n"},
        {i2v + " " + a_png + " - >&-", "write error standard output\r\n"},
    };
    for (const failure& c : cases) {
        write_file(dir.file("old"), "old contents");
        const run_result r = sh(c.cmd);
        EXPECT_EQ(r.status, 2) << c.cmd;
        EXPECT_EQ(r.err, c.err) << c.cmd;
        EXPECT_EQ(read_file(dir.file("old")), "old contents") << c.cmd;
    }
}

// --- the host's rules ------------------------------------------------------

// The files the cases below work on: a vexa image, its PNG at scale 1 and 2.
struct converter_files {
    temp_dir dir;
    std::string vexa = random_bytes(576, 31);
    converter_files()
    {
        write_file(dir.file("a.vxa"), vexa);
        EXPECT_EQ(run("vexa2png", {dir.file("a.vxa"), dir.file("a.png")}).status, 0);
        EXPECT_EQ(run("vexa2png", {"-scale:2", dir.file("a.vxa"), dir.file("a2.png")}).status, 0);
    }
    // The input each program reads.
    std::string input_of(const std::string& prog) const
    {
        return dir.file(prog == "vexa2png" ? "a.vxa" : prog == "png2vexa" ? "a2.png" : "a.png");
    }
};

std::string usage_of(const std::string& prog)
{
    return run(prog, {}).err;
}

// Of an option given twice, a bad value in either is a usage error, however
// good the other: the line that says so, the usage, status 1, and the
// output as it was.
TEST(front_end_repeats, EveryOccurrenceIsChecked)
{
    converter_files f;
    const usage_case cases[] = {
        {"img2vexa", {"-size:48x48", "-size:49x48"}, "img2vexa: -size takes 48x48, 32x32 or 64x24\r\n"},
        {"img2vexa", {"-size:49x48", "-size:48x48"}, "img2vexa: -size takes 48x48, 32x32 or 64x24\r\n"},
        {"img2vexa", {"-bg:0", "-bg:9"}, "img2vexa: -bg takes a whole number from 0 to 3, as in -bg:0\r\n"},
        {"img2vexa", {"-gamma:1", "-gamma:nan"}, "img2vexa: -gamma takes a number from 0.2 to 5, as in -gamma:1.8\r\n"},
        {"img2vexa", {"-dither:fs", "-dither:floyd"}, "img2vexa: -dither takes fs, atkinson, ordered or none\r\n"},
        {"img2vexa", {"-levels:grey", "-levels"}, "img2vexa: -levels takes grey or rank\r\n"},
        {"img2vexa", {"-map:ffffff,aaaaaa,555555,000000", "-map:ffffff"},
         "img2vexa: -map takes four colours RRGGBB, as in -map:9bbc0f,8bac0f,306230,0f380f, or @FILE\r\n"},
        {"img2vexa", {"-r", "-r=1"}, "img2vexa: -r takes no value\r\n"},
        {"vexa2png", {"-scale:2", "-scale:99"}, "vexa2png: -scale takes a whole number from 1 to 8, as in -scale:1\r\n"},
        {"vexa2png", {"-indexed", "-indexed:no"}, "vexa2png: -indexed takes no value\r\n"},
        {"png2vexa", {"-scale:2", "-scale:0"}, "png2vexa: -scale takes a whole number from 1 to 8, as in -scale:1\r\n"},
        {"png2vexa", {"-quantise", "-quantise=1"}, "png2vexa: -quantise takes no value\r\n"},
    };
    for (const usage_case& c : cases) {
        write_file(f.dir.file("old"), "old contents");
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {f.input_of(c.prog), f.dir.file("old")});
        const run_result r = run(c.prog, args);
        EXPECT_EQ(r.status, 1) << c.prog << " " << c.args[1];
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err + usage_of(c.prog)) << c.prog << " " << c.args[1];
        EXPECT_EQ(read_file(f.dir.file("old")), "old contents") << c.prog << " " << c.args[1];
    }
}

// The last occurrence counts: the output is that of the last one alone,
// which is not that of the first.
TEST(front_end_repeats, TheLastOneCounts)
{
    converter_files f;
    struct last_case {
        const char* prog;
        std::vector<std::string> first;
        std::vector<std::string> last;
    };
    const last_case cases[] = {
        {"img2vexa", {"-size:32x32"}, {"-size:64x24"}},
        {"img2vexa", {"-size:64x24", "-bg:3"}, {"-size:64x24", "-bg:1"}},
        {"img2vexa", {"-map:ffffff,aaaaaa,555555,000000"}, {"-map:000000,555555,aaaaaa,ffffff"}},
        {"vexa2png", {"-scale:3"}, {"-scale:2"}},
        {"png2vexa", {"-quantise", "-scale:3"}, {"-quantise", "-scale:2"}},
    };
    for (const last_case& c : cases) {
        SCOPED_TRACE(std::string(c.prog) + " " + c.last.back());
        auto output_of = [&](std::vector<std::string> options) {
            std::remove(f.dir.file("out").c_str());
            options.insert(options.end(), {f.input_of(c.prog), f.dir.file("out")});
            const run_result r = run(c.prog, options);
            EXPECT_EQ(r.err, "");
            return r.status == 0 ? read_file(f.dir.file("out")) : "status " + std::to_string(r.status);
        };
        std::vector<std::string> both = c.first;
        both.insert(both.end(), c.last.begin(), c.last.end());
        const std::string last = output_of(c.last);
        EXPECT_EQ(output_of(both), last);
        EXPECT_NE(output_of(c.first), last);
    }
}

// "--" ends the options: a file whose name begins with "-" can be named,
// and "-" is still standard input or output after it.
TEST(front_end_words, DashDashEndsTheOptions)
{
    converter_files f;
    for (const std::string prog : {"img2vexa", "vexa2png", "png2vexa"}) {
        SCOPED_TRACE(prog);
        // png2vexa reads the PNG at scale 2.
        const std::string options = prog == "png2vexa" ? "-r -scale:2" : "-r";
        ASSERT_EQ(sh(sh_quote(program_path(prog)) + " " + options + " " + sh_quote(f.input_of(prog)) + " " +
                     sh_quote(f.dir.file("want")))
                      .status,
                  0);
        write_file(f.dir.file("-in"), read_file(f.input_of(prog)));
        const run_result r = sh("cd " + sh_quote(f.dir.path()) + " && " + sh_quote(program_path(prog)) + " " +
                                options + " -- -in -out");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(f.dir.file("-out")), read_file(f.dir.file("want")));
        const run_result piped = sh("cd " + sh_quote(f.dir.path()) + " && " + sh_quote(program_path(prog)) + " " +
                                    options + " -- - - < -in > piped");
        EXPECT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(read_file(f.dir.file("piped")), read_file(f.dir.file("want")));
    }
}

// A word that begins with "/" is a path, however short: a folder named so
// is refused as a folder, never taken for an option (POSIX: the root's
// folders).
TEST(front_end_slash, AWordThatBeginsWithASlashIsAPath)
{
    converter_files f;
    const std::string out = f.dir.file("out");
    struct slash_case {
        const char* prog;
        const char* in;
        std::string err;
    };
    const slash_case cases[] = {
        {"img2vexa", "/tmp", "cannot open /tmp: Is a directory\r\n"},
        {"img2vexa", "/", "cannot open /: Is a directory\r\n"},
        {"png2vexa", "/tmp", "cannot open /tmp: Is a directory\r\n"},
        {"vexa2png", "/tmp", "cannot open /tmp: Is a directory\r\n"},
        {"vexa2png", "/", "cannot open /: Is a directory\r\n"},
    };
    for (const slash_case& c : cases) {
        const run_result r = run(c.prog, {c.in, out});
        EXPECT_EQ(r.status, 2) << c.prog << " " << c.in;
        EXPECT_EQ(r.err, c.err) << c.prog << " " << c.in;
        EXPECT_FALSE(file_exists(out));
    }
}

// --- the inputs refused -----------------------------------------------------

// A picture or PNG that the program opens itself and cannot: the reason, in
// the host's words, after its name.
TEST(front_end_files, AnInputThatCannotBeOpenedSaysWhy)
{
    converter_files f;
    std::filesystem::create_directory(f.dir.file("folder"));
    for (const char* prog : {"img2vexa", "png2vexa"}) {
        for (const auto& [in, why] : {std::pair<std::string, std::string>{f.dir.file("none"), "No such file or directory"},
                                      {f.dir.file("folder"), "Is a directory"},
                                      {f.dir.file("none/x.png"), "No such file or directory"}}) {
            write_file(f.dir.file("old"), "old contents");
            const run_result r = run(prog, {in, f.dir.file("old")});
            EXPECT_EQ(r.status, 2) << prog << " " << in;
            EXPECT_EQ(r.err, "cannot open " + in + ": " + why + "\r\n") << prog;
            EXPECT_EQ(read_file(f.dir.file("old")), "old contents");
        }
    }
}

// A PNG, a JPEG or a GIF, known by the bytes it begins with, is no vexa
// image whatever its length: refused with what it is and what reads it.
// Bytes that only begin like one are a vexa image as any.
TEST(vexa2png_pictures, APngJpegOrGifIsRefusedWithAHint)
{
    converter_files f;
    const std::string png = read_file(f.dir.file("a.png"));
    const std::string pad = random_bytes(576, 32);
    const std::string png_hint = " is a PNG picture, not a vexa image: img2vexa reads it\r\n";
    const std::string jpeg_hint = " is a JPEG picture, not a vexa image: img2vexa reads it\r\n";
    const std::string gif_hint = " is a GIF picture, not a vexa image: img2vexa reads it\r\n";
    struct picture_case {
        const char* what;
        std::string bytes;
        std::string hint;  // empty: read as a vexa image
    };
    const picture_case cases[] = {
        {"a PNG shorter than an image", png, png_hint},
        {"a PNG longer than 576 bytes", png + pad, png_hint},
        {"a PNG of 576 bytes", (png + pad).substr(0, 576), png_hint},
        {"a JFIF JPEG", std::string("\xFF\xD8\xFF\xE0", 4) + pad, jpeg_hint},
        {"an Exif JPEG", (std::string("\xFF\xD8\xFF\xE1", 4) + pad).substr(0, 384), jpeg_hint},
        {"a GIF87a", ("GIF87a" + pad).substr(0, 256), gif_hint},
        {"a GIF89a", "GIF89a" + pad, gif_hint},
        {"no marker after the JPEG start", (std::string("\xFF\xD8\xFF\x00", 4) + pad).substr(0, 576), ""},
        {"a fill byte after the JPEG start", (std::string("\xFF\xD8\xFF\xFF", 4) + pad).substr(0, 576), ""},
        {"the PNG signature cut short", (png.substr(0, 7) + "x" + pad).substr(0, 576), ""},
        {"GIF89b", ("GIF89b" + pad).substr(0, 576), ""},
    };
    for (const picture_case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(f.dir.file("in"), c.bytes);
        write_file(f.dir.file("old.png"), "old contents");
        const run_result r = run("vexa2png", {f.dir.file("in"), f.dir.file("old.png")});
        if (c.hint.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_NE(read_file(f.dir.file("old.png")), "old contents");
            continue;
        }
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, f.dir.file("in") + c.hint);
        EXPECT_EQ(read_file(f.dir.file("old.png")), "old contents");
    }
}

}  // namespace
