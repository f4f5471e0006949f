#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "vexa.h"
#include "image_fixture.h"
#include "dos_out.h"
#include "text_in.h"
#include "support/capture.h"
#include "support/text_reference.h"
#include "support/tempdir.h"

namespace {

std::string repeat(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

struct text_case {
    const char* what;
    std::string text;
    std::string packed;
};

TEST(VexaLoadText, PacksLinesByTheGroupRule)
{
    const std::string ff4 = "%%%%";
    text_case cases[] = {
        {"levels 3 0 1 2", "% ./\n", "\x93"},
        {"letters are level 0", "abcd\n", std::string(1, '\0')},
        {"six characters", "%%%%%%\n", "\xFF\x0F"},
        {"one character and its newline", "%\n", "\x03"},
        {"two characters", "%%\n", "\x0F"},
        {"three characters", "%%%\n", "\x3F"},
        {"CR LF line ends", "% ./\r\n%%%%\r\n", "\x93\xFF"},
        {"CR inside a line is dropped", "% \r./\n", "\x93"},
        {"Ctrl-Z ends the input", "%%%%\n%%\x1A%%%%\n", "\xFF\x0F"},
        {"Ctrl-Z at the start", "\x1A%%%%\n", ""},
        {"last line of five without a line end", "%%%%%", "\xFF"},
        {"last line of three without a line end", "%%%", "\x3F"},
        {"last line of two without a line end", "%%", "\x0F"},
        {"last line of one without a line end", "%", ""},
        {"empty lines pack nothing", "\n%%%%\n\n\r\n%%%%\n", "\xFF\xFF"},
        // A line's text ends at its first NUL byte: L counts up to it.
        {"a line that begins with a NUL packs nothing", std::string("\0%%%%\n%%%%\n", 11), "\xFF"},
        {"nothing after a NUL is packed", std::string("%%%\0%%%%%%\n", 11), "\x3F"},
        {"a NUL at the start of the second group", std::string("%%%%\0%%%%\n", 10), "\xFF"},
        {"a NUL after the first character drops it", std::string("%\0%%%%\n", 7), ""},
        {"a line of NULs", std::string(9, '\0'), ""},
        {"the byte after the NUL is level 0", "%%%%%%%%\n%\n", "\xFF\xFF\x03"},
        {"the byte after a NUL byte is level 0", std::string("%%\0%%%%\n", 8), "\x0F"},
        {"a long line is read in pieces of 127", repeat("%", 130) + "\n",
         repeat("\xFF", 31) + "\x3F" + "\x3F"},
        {"exactly 127 characters and a newline", repeat("%", 127) + "\n", repeat("\xFF", 31) + "\x3F"},
        // Lines of whole steps of sixteen characters, the widths' own, and
        // what may stand where their line end would.
        {"sixteen characters and LF", repeat("%", 16) + "\n" + ff4 + "\n", repeat("\xFF", 5)},
        {"sixteen characters and CR LF", repeat("%", 16) + "\r\n" + ff4 + "\r\n", repeat("\xFF", 5)},
        {"sixteen characters and a CR alone", repeat("%", 16) + "\r" + ff4 + "\n", repeat("\xFF", 5)},
        {"sixteen characters and CR CR LF", repeat("%", 16) + "\r\r\n" + ff4 + "\n", repeat("\xFF", 5)},
        {"sixteen characters and LF CR", repeat("%", 16) + "\n\r" + ff4 + "\n", repeat("\xFF", 5)},
        {"sixteen characters and Ctrl-Z", repeat("%", 16) + "\x1A" + ff4 + "\n", repeat("\xFF", 4)},
        {"sixteen characters at the end", repeat("%", 16), repeat("\xFF", 4)},
    };
    temp_dir dir;
    for (const text_case& c : cases) {
        std::string path = dir.file("pic.txt");
        write_file(path, c.text);
        stream_capture err(PLAT_STDERR);
        image_holder img;
        EXPECT_EQ(vexa_load_text(img.img, path.c_str()), 0) << c.what;
        EXPECT_EQ(pixel_bytes(img.img), c.packed) << c.what;
        EXPECT_EQ(err.text(), "") << c.what;
        EXPECT_EQ(img->height, 0) << c.what;
        // The oracle of the tests below, on the cases worked out by hand.
        EXPECT_EQ(reference_pack_text(c.text), c.packed) << c.what;
    }
}

// Runs of empty lines are passed over many bytes at a time; whatever their
// mix and length (across the reader's 128 KiB buffer too), the text around
// them packs as if they were absent, and a Ctrl-Z far into the file still
// ends the input.
TEST(VexaLoadText, LongRunsOfLineEndsPackNothing)
{
    const std::string row = "% ./\n";
    struct {
        const char* what;
        std::string text;
        std::string packed;
    } cases[] = {
        {"LF", row + std::string(300001, '\n') + row, "\x93\x93"},
        {"CR LF", row + repeat("\r\n", 150001) + row, "\x93\x93"},
        {"LF CR", row + "\n" + repeat("\n\r", 150001) + row, "\x93\x93"},
        {"CR CR LF", row + repeat("\r\r\n", 50001) + row, "\x93\x93"},
        {"CR LF then LF", row + repeat("\r\n", 70001) + std::string(70003, '\n') + "%%%%" + repeat("\r\n", 9), "\x93\xFF"},
        {"a CR alone ends no line", repeat("\r\n", 4096) + "%%" + std::string(9000, '\r') + "%%\n", "\xFF"},
        {"Ctrl-Z in a later buffer", repeat("\r\n", 100000) + "%%%%\x1A%%%%\n", "\xFF"},
    };
    temp_dir dir;
    for (const auto& c : cases) {
        std::string path = dir.file("pic.txt");
        write_file(path, c.text);
        image_holder img;
        vexa_load_text(img.img, path.c_str());
        EXPECT_EQ(pixel_bytes(img.img), c.packed) << c.what;
    }
}

// Every byte value packs with the level vexa_char_level gives it, in each
// of the four places of a group; the bytes that end a line, its text or the
// input (LF, CR, NUL, Ctrl-Z) are the step boundary test's.
TEST(VexaLoadText, EveryByteValuePacksAsItsLevel)
{
    temp_dir dir;
    for (int place = 0; place < 4; ++place) {
        std::string text;
        std::string want;
        for (int v = 0; v < 256; ++v) {
            if (v == '\n' || v == '\r' || v == 0x1A || v == 0)
                continue;
            std::string group = "%%%%";
            group[static_cast<size_t>(place)] = static_cast<char>(v);
            text += group + "\n";
            want += static_cast<char>((0xFF & ~(3 << (2 * place))) | vexa_char_level(static_cast<char>(v)) << (2 * place));
        }
        std::string path = dir.file("pic.txt");
        write_file(path, text);
        image_holder img;
        vexa_load_text(img.img, path.c_str());
        EXPECT_EQ(pixel_bytes(img.img), want) << "place " << place;
    }
}

// Loads each text and compares what the packer made with what the step by
// step reader makes; returns a description of the first few that differ
// and how many did.
struct text_sample {
    std::string what;
    std::string text;
};

std::string disagreements(const std::vector<text_sample>& samples)
{
    temp_dir dir;
    const std::string path = dir.file("pic.txt");
    std::string report;
    int differ = 0;
    for (const text_sample& s : samples) {
        // A new file each time: emptying a file that has been written makes
        // some file systems write it out to the disk.
        std::remove(path.c_str());
        write_file(path, s.text);
        stream_capture err(PLAT_STDERR);
        image_holder img;
        const int16_t result = vexa_load_text(img.img, path.c_str());
        const std::string want = reference_pack_text(s.text);
        if (pixel_bytes(img.img) == want && result == reference_load_result(want) && err.text().empty())
            continue;
        if (++differ <= 5)
            report += s.what + ": " + std::to_string(img->size) + " bytes packed, " + std::to_string(want.size()) +
                      " by the line reader\n";
    }
    if (differ > 0)
        report += std::to_string(differ) + " of " + std::to_string(samples.size()) + " differ";
    return report;
}

// n characters of all four levels, never the same level four apart, so
// that a character packed in the wrong place or a group too many shows.
std::string level_text(std::size_t n)
{
    std::string t;
    for (std::size_t i = 0; i < n; ++i)
        t += "%/.%./%"[i % 7];
    return t;
}

// Lines whose length or content stands at each place of the packer's
// sixteen-character steps and of the line reader's 127-character pieces,
// in the places of a file where the packer treats them differently: the
// first line, a line after another, and the line that fills the image.
TEST(VexaLoadText, AgreesWithTheLineReaderAtEveryStepBoundary)
{
    const std::string before = "/./.%%%%\n";
    const std::string after = "%./%\n";
    const struct {
        const char* what;
        std::string bytes;
    } ends[] = {
        {"LF", "\n"}, {"CR LF", "\r\n"}, {"CR alone", "\r"}, {"Ctrl-Z", "\x1A"}, {"NUL LF", std::string("\0\n", 2)},
    };
    std::vector<text_sample> samples;
    auto add = [&](const std::string& what, const std::string& line) {
        samples.push_back({what + " first", line + after});
        samples.push_back({what + " after a line", before + line + after});
        samples.push_back({what + " at the end", before + line});
    };
    // A line end (and a NUL just before one) at each position.
    for (std::size_t n = 0; n <= 140; ++n) {
        for (const auto& end : ends)
            add(std::to_string(n) + " characters and " + end.what, level_text(n) + end.bytes);
    }
    // A NUL at each position of lines of one, two and three steps, of the
    // longest line the packer takes whole, and of the second piece of a
    // long line.
    for (std::size_t n : {15u, 16u, 17u, 31u, 32u, 33u, 47u, 48u, 49u, 123u, 124u, 125u, 200u}) {
        for (std::size_t q = 0; q < n; ++q) {
            std::string line = level_text(n);
            line[q] = '\0';
            add("NUL at " + std::to_string(q) + " of " + std::to_string(n), line + "\n");
        }
    }
    // The image filled r bytes into a line of forty characters, a NUL
    // anywhere on it.
    const std::string row = level_text(64) + "\n";  // 16 bytes
    std::string full_but_16;
    for (int i = 0; i < 35; ++i)
        full_but_16 += row;
    for (std::size_t r = 0; r <= 16; ++r) {
        const std::string prefix = full_but_16 + level_text(4 * (16 - r)) + "\n";
        samples.push_back({"image full " + std::to_string(r) + " bytes in", prefix + level_text(40) + "\n"});
        for (std::size_t q = 0; q < 40; ++q) {
            std::string line = level_text(40);
            line[q] = '\0';
            samples.push_back({"image full " + std::to_string(r) + " bytes in, NUL at " + std::to_string(q),
                               prefix + line + "\n"});
        }
    }
    EXPECT_EQ(disagreements(samples), "");
}

// Random texts over every byte value, with NULs, CRs, line ends, Ctrl-Z
// and lines of more than 127 characters.  How often a NUL comes varies
// from text to text (none in a quarter of them), so that the lines
// without one are tried as hard.
std::string random_text(std::mt19937& gen)
{
    auto pick = [&gen](uint32_t n) { return static_cast<uint32_t>(gen() % n); };
    static const uint32_t nul_per_mille[] = {0, 2, 20, 80};
    const uint32_t nul = nul_per_mille[pick(4)];
    std::string t;
    const uint32_t lines = 1 + pick(60);
    for (uint32_t l = 0; l < lines; ++l) {
        static const uint32_t lengths[] = {4, 16, 40, 130, 300};
        const uint32_t n = pick(lengths[pick(5)] + 1);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t kind = pick(1000);
            if (kind < nul)
                t += '\0';
            else if (kind < nul + 50)
                t += '\r';
            else if (kind < nul + 70)
                t += '\n';
            else if (kind < nul + 71)
                t += '\x1A';
            else if (kind < nul + 171)
                t += static_cast<char>(pick(256));
            else
                t += " ./%"[pick(4)];
        }
        static const char* const line_ends[] = {"\n", "\r\n", "\n", "", "\r\r\n"};
        t += line_ends[pick(5)];
    }
    return t;
}

TEST(VexaLoadText, AgreesWithTheLineReaderOnRandomBytes)
{
    std::mt19937 gen(20240611);
    std::vector<text_sample> samples;
    for (int i = 0; i < 4000; ++i)
        samples.push_back({"random text " + std::to_string(i), random_text(gen)});
    EXPECT_EQ(disagreements(samples), "");
}

TEST(VexaLoadText, ByteCountSelectsTheDimensions)
{
    struct {
        const char* what;
        std::string text;
        int16_t result;
        int32_t size;
        int16_t height, width;
    } cases[] = {
        {"48 lines of 48", repeat(repeat("%", 48) + "\n", 48), 1, 576, 48, 48},
        {"64 lines of 16", repeat(repeat(".", 16) + "\n", 64), 1, 256, 32, 32},
        {"24 lines of 64", repeat(repeat("/", 64) + "\r\n", 24), 1, 384, 24, 64},
        {"more than 576 bytes stops at 576", repeat(repeat("%", 48) + "\n", 60), 1, 576, 48, 48},
        {"ten lines of 48", repeat(repeat("%", 48) + "\n", 10), 0, 120, 0, 0},
        {"empty file", "", 0, 0, 0, 0},
    };
    temp_dir dir;
    for (const auto& c : cases) {
        std::string path = dir.file("pic.txt");
        write_file(path, c.text);
        image_holder img;
        EXPECT_EQ(vexa_load_text(img.img, path.c_str()), c.result) << c.what;
        EXPECT_EQ(img->size, c.size) << c.what;
        EXPECT_EQ(img->height, c.height) << c.what;
        EXPECT_EQ(img->width, c.width) << c.what;
    }
}

TEST(VexaLoadText, MissingFileIsReported)
{
    temp_dir dir;
    std::string path = dir.file("nope.txt");
    stream_capture err(PLAT_STDERR);
    image_holder img;
    EXPECT_EQ(vexa_load_text(img.img, path.c_str()), 0);
    EXPECT_EQ(err.text(), "cannot open " + path + "\r\n");
    EXPECT_EQ(img->size, 0);
}

TEST(VexaLoadText, NeverPacksPastTheRecordWhateverItsSize)
{
    temp_dir dir;
    std::string path = dir.file("pic.txt");
    write_file(path, repeat(repeat("%", 48) + "\n", 48));
    image_holder img;
    img->size = 570;
    EXPECT_EQ(vexa_load_text(img.img, path.c_str()), 1);
    EXPECT_EQ(img->size, 576);
    img->size = 576;
    EXPECT_EQ(vexa_load_text(img.img, path.c_str()), 1);
    EXPECT_EQ(img->size, 576);
}

// One reader the caller keeps, handed file after file, reads each as a
// reader of its own would: a file left unread behind a full picture, one
// that ends at a Ctrl-Z, one
// longer than the buffer (refilled into its page-aligned part), a short one
// after it over the long one's bytes, one that cannot be opened, and an
// empty one.  Its buffer is made once, and no file stays open.
TEST(VexaLoadText, OneReaderReadsFileAfterFileAsAFreshReaderWould)
{
    temp_dir dir;
    const std::string picture = level_text(48);
    const struct {
        const char* what;
        std::string text;
        bool exists;
    } files[] = {
        {"48 x 48 and more", repeat(picture + "\n", 60), true},
        {"ended by Ctrl-Z", repeat(level_text(32) + "\r\n", 32) + "\x1A" + repeat("%", 200), true},
        {"past the buffer", std::string(200000, '\n') + repeat(level_text(64) + "\n", 24), true},
        {"short after long", "%./%\n", true},
        {"missing", "", false},
        {"empty", "", true},
        {"48 x 48 again", repeat(picture + "\n", 48), true},
    };
    plat_text_in reader;
    plat_text_init(&reader);
    const char* room = nullptr;
    for (const auto& f : files) {
        const std::string path = dir.file(std::string(f.what) + ".txt");
        if (f.exists)
            write_file(path, f.text);
        image_holder fresh, reused;
        plat_result want, got;
        const int16_t want_result = vexa_load_text_result(fresh.img, path.c_str(), &want);
        EXPECT_EQ(vexa_load_text_using(reused.img, path.c_str(), &reader, &got), want_result) << f.what;
        EXPECT_EQ(pixel_bytes(reused.img), pixel_bytes(fresh.img)) << f.what;
        EXPECT_EQ(reused->height, fresh->height) << f.what;
        EXPECT_EQ(got.status, want.status) << f.what;
        EXPECT_EQ(got.err, want.err) << f.what;
        EXPECT_EQ(got.length, want.length) << f.what;
        EXPECT_EQ(reader.fd, -1) << f.what;
        if (room == nullptr)
            room = reader.room;
        EXPECT_EQ(reader.room, room) << f.what;
    }
    EXPECT_NE(room, nullptr);
    plat_text_done(&reader);
    EXPECT_EQ(reader.room, nullptr);
}

TEST(VexaPrintText, PrintsFourCharactersPerByteLowBitsFirst)
{
    image_holder img;
    img->pixels[0] = 0x93;
    img->size = 1;
    img->height = 1;
    img->width = 4;
    {
        stream_capture out(PLAT_STDOUT);
        vexa_print_text(img.img);
        EXPECT_EQ(out.text(), "% ./\r\n");
    }
    vexa_set_reverse(img.img);
    {
        stream_capture out(PLAT_STDOUT);
        vexa_print_text(img.img);
        EXPECT_EQ(out.text(), " %/.\r\n");
    }
}

TEST(VexaPrintText, NewRecordPrintsNothing)
{
    stream_capture out(PLAT_STDOUT);
    image_holder img;
    vexa_print_text(img.img);
    EXPECT_EQ(out.text(), "");
}

// A picture goes out in one write, and has gone out by the time the call
// returns, so that a program's own output after it comes after it.
TEST(VexaPrintText, APictureIsOneWriteDoneByTheReturn)
{
    temp_dir dir;
    for (std::size_t length : {576u, 256u, 384u}) {
        write_file(dir.file("img.vxa"), random_bytes(length, static_cast<uint32_t>(length)));
        image_holder img;
        ASSERT_EQ(vexa_load(img.img, dir.file("img.vxa").c_str()), 1);
        stream_capture out(PLAT_STDOUT);
        vexa_print_text(img.img);
        ASSERT_EQ(out.writes().size(), 1u) << length;
        EXPECT_EQ(out.writes()[0].size(), static_cast<std::size_t>(img->height) * (img->width + 2u)) << length;
    }
}

// What is printed reads back as the same image, or with the reverse flag set
// as the reversed image, for every size.
TEST(VexaPrintText, PrintedPicturesReadBack)
{
    temp_dir dir;
    for (std::size_t length : {576u, 256u, 384u}) {
        for (int reverse = 0; reverse < 2; ++reverse) {
            for (unsigned seed = 0; seed < 5; ++seed) {
                std::string bytes = random_bytes(length, seed * 7 + static_cast<unsigned>(length));
                write_file(dir.file("img.vxa"), bytes);
                image_holder img;
                ASSERT_EQ(vexa_load(img.img, dir.file("img.vxa").c_str()), 1);
                if (reverse)
                    vexa_set_reverse(img.img);
                std::string text;
                {
                    stream_capture out(PLAT_STDOUT);
                    vexa_print_text(img.img);
                    text = out.text();
                }
                std::size_t lines = 0;
                for (char c : text)
                    lines += c == '\n';
                EXPECT_EQ(lines, static_cast<std::size_t>(img->height));
                EXPECT_EQ(text.size(), static_cast<std::size_t>(img->height) * (img->width + 2u));
                write_file(dir.file("img.txt"), text);
                image_holder back;
                ASSERT_EQ(vexa_load_text(back.img, dir.file("img.txt").c_str()), 1);
                EXPECT_EQ(back->height, img->height);
                EXPECT_EQ(back->width, img->width);
                EXPECT_EQ(pixel_bytes(back.img), reverse ? reversed(bytes) : bytes);
            }
        }
    }
}

}  // namespace
