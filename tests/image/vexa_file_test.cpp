/*
 * Checks reading raw image files into a record and writing them back, by comparing the return
 * value, header fields, pixel bytes and captured stderr with expected ones. Each test builds its
 * input in a temporary directory, runs the call on the record inside an image_holder, and opens a
 * stream_capture before a call whose output it checks. The last test puts the same situations
 * through two families of calls, one that prints its failures and one that fills in a plat_result,
 * so a change to either shows up against the other.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "vexa.h"
#include "image_fixture.h"
#include "dos_out.h"
#include "support/capture.h"
#include "support/tempdir.h"

namespace {

TEST(VexaLoad, LengthSelectsTheDimensions)
{
    // The result is 1 once a whole 576, 256 or 384 bytes are in the record. Reading stops at 576,
    // so files of 577 and 5000 bytes still load as 48 by 48, while 575 is one short and matches
    // nothing.
    struct {
        std::size_t length;
        int16_t result;
        int32_t size;
        int16_t height, width;
    } cases[] = {
        {576, 1, 576, 48, 48}, {256, 1, 256, 32, 32}, {384, 1, 384, 24, 64},
        {577, 1, 576, 48, 48}, {5000, 1, 576, 48, 48}, {0, 0, 0, 0, 0},
        {300, 0, 300, 0, 0},   {575, 0, 575, 0, 0},   {255, 0, 255, 0, 0},
    };
    temp_dir dir;
    for (const auto& c : cases) {
        std::string bytes = random_bytes(c.length, static_cast<unsigned>(c.length));
        std::string path = dir.file("img.vxa");
        write_file(path, bytes);
        stream_capture err(PLAT_STDERR);
        // A fresh record for each row matters: the zero height and width expected on a failed load
        // are the new record's own values, which the load leaves as they were.
        image_holder img;
        EXPECT_EQ(vexa_load(img.img, path.c_str()), c.result) << c.length;
        EXPECT_EQ(img->size, c.size) << c.length;
        EXPECT_EQ(img->height, c.height) << c.length;
        EXPECT_EQ(img->width, c.width) << c.length;
        // A file of a wrong length still leaves its bytes in the record: for 300 all 300 are
        // compared, for 5000 only the first 576.
        EXPECT_EQ(pixel_bytes(img.img), bytes.substr(0, static_cast<std::size_t>(c.size))) << c.length;
        // A wrong length shows only in the return value; this call prints nothing for it.
        EXPECT_EQ(err.text(), "") << c.length;
    }
}

TEST(VexaLoad, MissingFileIsReportedAndLeavesTheRecordAlone)
{
    temp_dir dir;
    std::string ok = dir.file("ok.vxa");
    write_file(ok, random_bytes(256, 1));
    image_holder img;
    // Fills the record with a 32 by 32 image first, so the checks after the failed opens have
    // values that differ from a new record's.
    ASSERT_EQ(vexa_load(img.img, ok.c_str()), 1);

    stream_capture err(PLAT_STDERR);
    std::string missing = dir.file("missing.vxa");
    EXPECT_EQ(vexa_load(img.img, missing.c_str()), 0);
    EXPECT_EQ(err.text(), "cannot open " + missing + "\r\n");
    // A file that can't be opened leaves even the size alone, unlike one that opens but is too
    // short, which replaces it.
    EXPECT_EQ(img->size, 256);
    EXPECT_EQ(img->height, 32);

    // A directory is no image file either.
    EXPECT_EQ(vexa_load(img.img, dir.path().c_str()), 0);
    EXPECT_EQ(img->size, 256);
}

TEST(VexaLoad, AFailedLoadKeepsTheEarlierDimensions)
{
    temp_dir dir;
    write_file(dir.file("a.vxa"), random_bytes(384, 2));
    write_file(dir.file("b.vxa"), random_bytes(100, 3));
    image_holder img;
    ASSERT_EQ(vexa_load(img.img, dir.file("a.vxa").c_str()), 1);
    EXPECT_EQ(vexa_load(img.img, dir.file("b.vxa").c_str()), 0);
    // After a short read the size is the new file's 100 but the dimensions are still those of the
    // 384-byte image. The header fields then disagree, so a caller has to go by the return value
    // before using them together.
    EXPECT_EQ(img->size, 100);
    EXPECT_EQ(img->height, 24);
    EXPECT_EQ(img->width, 64);
}

TEST(VexaSave, WritesExactlySizeBytesRaw)
{
    temp_dir dir;
    // CR, LF and Ctrl-Z are pixel bytes like any other.
    std::string bytes = random_bytes(576, 4);
    bytes[0] = '\r';
    bytes[1] = '\n';
    bytes[2] = 0x1A;
    bytes[3] = '\0';
    write_file(dir.file("in.vxa"), bytes);
    image_holder img;
    ASSERT_EQ(vexa_load(img.img, dir.file("in.vxa").c_str()), 1);
    std::string out = dir.file("out.vxa");
    write_file(out, std::string(1000, 'x'));  // replaced, not overwritten in place
    ASSERT_EQ(vexa_save(img.img, out.c_str()), 1);
    // Both sides are std::string, compared over their full length, so the NUL at index 3 does not
    // cut the comparison short.
    EXPECT_EQ(read_file(out), bytes);

    // The size field alone decides how many bytes go out. 100 matches no image size and the
    // dimensions still say 48 by 48, yet the save succeeds and the 576-byte file becomes one of
    // 100.
    img->size = 100;
    ASSERT_EQ(vexa_save(img.img, out.c_str()), 1);
    EXPECT_EQ(read_file(out), bytes.substr(0, 100));
}

TEST(VexaSave, NewRecordLeavesAnEmptyFile)
{
    temp_dir dir;
    std::string out = dir.file("empty.vxa");
    write_file(out, "old contents");
    image_holder img;
    // A size of zero is a successful save, not an error: the old contents are gone and the file
    // remains.
    EXPECT_EQ(vexa_save(img.img, out.c_str()), 1);
    EXPECT_EQ(read_file(out), "");
    std::string fresh = dir.file("fresh.vxa");
    // The same save with no earlier file at that path has to create one, and an ordinary one.
    EXPECT_EQ(vexa_save(img.img, fresh.c_str()), 1);
    EXPECT_TRUE(file_exists(fresh));
    struct stat st;
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST(VexaSave, FailuresAreReported)
{
    temp_dir dir;
    image_holder img;
    // Gives the save some bytes to write; with a new record's size of zero no write could fail on
    // a full device.
    img->size = 10;
    {
        stream_capture err(PLAT_STDERR);
        EXPECT_EQ(vexa_save(img.img, dir.path().c_str()), 0);
        EXPECT_EQ(err.text(), "cannot open " + dir.path() + "\r\n");
    }
    {
        stream_capture err(PLAT_STDERR);
        // On Linux /dev/full opens normally and refuses every write for lack of space, which gets
        // the save past the open and into its write failure.
        EXPECT_EQ(vexa_save(img.img, "/dev/full"), 0);
        EXPECT_EQ(err.text(), "write error /dev/full\r\n");
    }
    {
        // Only a failed read leaves a negative size; nothing is written for
        // it, and neither a missing nor an existing file is touched.
        img->size = -1;
        std::string out = dir.file("neg.vxa");
        stream_capture err(PLAT_STDERR);
        EXPECT_EQ(vexa_save(img.img, out.c_str()), 0);
        EXPECT_EQ(err.text(), "write error " + out + "\r\n");
        EXPECT_FALSE(file_exists(out));
    }
    {
        // A size beyond the record is a short write: the old file stays whole.
        img->size = 1000;
        std::string out = dir.file("big.vxa");
        write_file(out, "old bytes");
        stream_capture err(PLAT_STDERR);
        EXPECT_EQ(vexa_save(img.img, out.c_str()), 0);
        EXPECT_EQ(err.text(), "write error " + out + "\r\n");
        EXPECT_EQ(read_file(out), "old bytes");
    }
}

// The calls that report: each failure gives its status, the name as given
// and the host's reason, and nothing reaches either stream; the machine's
// call beside it says the same failure in its own words, or nothing.
TEST(VexaResult, EachFailureGivesItsStatusAndReasonAndPrintsNothing)
{
    temp_dir dir;
    write_file(dir.file("face.vxa"), random_bytes(576, 3));
    write_file(dir.file("short.vxa"), random_bytes(100, 4));
    write_file(dir.file("empty.vxa"), "");
    // 48 characters pack four to a byte, which gives the 12 bytes expected as the length in the
    // load_text row.
    write_file(dir.file("face.txt"), std::string(48, '%') + "\n");
    enum call { load, load_text, save };
    const struct {
        call what;
        std::string name;
        int32_t size;  // the record's size before a save
        plat_status status;
        int err;
        // The number of bytes obtained when the status is wrong_length, and -1 for every other
        // outcome, success included. An empty file gives 0, which keeps it distinct from -1.
        int32_t length;
        std::string machine;  // what the machine's call prints
    } cases[] = {
        {load, dir.file("face.vxa"), 0, plat_status::ok, 0, -1, ""},
        {load, dir.file("missing.vxa"), 0, plat_status::cannot_open, ENOENT, -1, "cannot open NAME\r\n"},
        {load, dir.path(), 0, plat_status::cannot_open, EISDIR, -1, "cannot open NAME\r\n"},
        {load, dir.file("short.vxa"), 0, plat_status::wrong_length, 0, 100, ""},
        {load, dir.file("empty.vxa"), 0, plat_status::wrong_length, 0, 0, ""},
        {load_text, dir.file("face.txt"), 0, plat_status::wrong_length, 0, 12, ""},
        {load_text, dir.file("missing.txt"), 0, plat_status::cannot_open, ENOENT, -1, "cannot open NAME\r\n"},
        {load_text, dir.path(), 0, plat_status::cannot_open, EISDIR, -1, "cannot open NAME\r\n"},
        {save, dir.file("out.vxa"), 256, plat_status::ok, 0, -1, ""},
        {save, dir.file("no/out.vxa"), 256, plat_status::cannot_open, ENOENT, -1, "cannot open NAME\r\n"},
        {save, dir.path(), 256, plat_status::cannot_open, EISDIR, -1, "cannot open NAME\r\n"},
        {save, "/dev/full", 256, plat_status::write_error, ENOSPC, -1, "write error NAME\r\n"},
        // Nothing to write: a write error of no reason of the host's.
        {save, dir.file("neg.vxa"), -1, plat_status::write_error, 0, -1, "write error NAME\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row runs twice, first through the call that fills in r and then through the one
        // that prints, with a new record each time. The second save to out.vxa therefore replaces
        // the file made by the first.
        for (bool machine : {false, true}) {
            stream_capture out(PLAT_STDOUT);
            stream_capture err(PLAT_STDERR);
            image_holder img;
            img->size = c.size;
            plat_result r;
            r.status = plat_status::cannot_read;  // overwritten by every call
            int16_t done = 0;
            switch (c.what) {
            case load:
                done = machine ? vexa_load(img.img, c.name.c_str()) : vexa_load_result(img.img, c.name.c_str(), &r);
                break;
            case load_text:
                done = machine ? vexa_load_text(img.img, c.name.c_str())
                               : vexa_load_text_result(img.img, c.name.c_str(), &r);
                break;
            case save:
                done = machine ? vexa_save(img.img, c.name.c_str()) : vexa_save_result(img.img, c.name.c_str(), &r);
                break;
            }
            EXPECT_EQ(done, c.status == plat_status::ok ? 1 : 0);
            EXPECT_EQ(out.text(), "");
            if (machine) {
                std::string line = c.machine;
                // A row that expects silence has no NAME in it; find would return npos and replace
                // would throw.
                if (!line.empty())
                    line.replace(line.find("NAME"), 4, c.name);
                EXPECT_EQ(err.text(), line);
                // The printing calls take no plat_result, so r still holds the placeholder status
                // and must not be compared.
                continue;
            }
            EXPECT_EQ(err.text(), "");
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.err, c.err) << std::strerror(r.err);
            EXPECT_EQ(r.length, c.length);
            if (c.status != plat_status::ok) {
                EXPECT_EQ(r.name, c.name.c_str());
            }
        }
    }
}

}  // namespace
