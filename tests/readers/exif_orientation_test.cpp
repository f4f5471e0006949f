// The EXIF orientation of TIFF blocks made here, byte by byte: each of the
// eight in either byte order, and the blocks that must give 1 without
// harm (no orientation, a value out of range or of the wrong type, a block
// cut short, offsets past its end, a directory that points at itself).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "exif_orientation.h"

namespace {

// One directory entry: tag, type (3 short, 4 long), count, and the value
// (a short in the first two bytes of the field, as TIFF keeps it).
struct entry {
    uint16_t tag, type;
    uint32_t count, value;
};

struct block {
    bool big = false;  // "MM" (Motorola) or "II" (Intel)
    std::vector<uint8_t> bytes;

    void u16(uint16_t v)
    {
        if (big)
            bytes.insert(bytes.end(), {uint8_t(v >> 8), uint8_t(v)});
        else
            bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8)});
    }
    void u32(uint32_t v)
    {
        if (big) {
            u16(uint16_t(v >> 16));
            u16(uint16_t(v));
        } else {
            u16(uint16_t(v));
            u16(uint16_t(v >> 16));
        }
    }
};

// A TIFF block whose IFD0 (at offset 8) holds the entries, and whose next
// directory is at next (0: none).
std::vector<uint8_t> tiff(bool big, const std::vector<entry>& entries, uint32_t next = 0)
{
    block b{big, {}};
    b.bytes = big ? std::vector<uint8_t>{'M', 'M'} : std::vector<uint8_t>{'I', 'I'};
    b.u16(42);
    b.u32(8);
    b.u16(uint16_t(entries.size()));
    for (const entry& e : entries) {
        b.u16(e.tag);
        b.u16(e.type);
        b.u32(e.count);
        if (e.type == 3) {
            b.u16(uint16_t(e.value));
            b.u16(0);
        } else {
            b.u32(e.value);
        }
    }
    b.u32(next);
    return b.bytes;
}

int orientation_of(const std::vector<uint8_t>& b) { return exif_orientation(b.data(), b.size()); }

constexpr uint16_t ORIENTATION = 0x0112, MAKE = 0x010F, X_RESOLUTION = 0x011A;

class exif_orientation_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!exif_orientation_read_here())
            GTEST_SKIP() << "this build reads no EXIF";
    }
};

// Each orientation, in both byte orders, alone or among other entries.
TEST_F(exif_orientation_test, ReadsEachOrientationInEitherByteOrder)
{
    for (bool big : {false, true}) {
        for (uint32_t o = 1; o <= 8; ++o) {
            EXPECT_EQ(orientation_of(tiff(big, {{ORIENTATION, 3, 1, o}})), int(o)) << (big ? "MM " : "II ") << o;
            // Make (an ASCII value of 4 bytes, in the field) before it, and
            // a resolution (a rational, out of the directory) after it.
            std::vector<uint8_t> b = tiff(big, {{MAKE, 2, 4, 0x00414141}, {ORIENTATION, 3, 1, o},
                                                {X_RESOLUTION, 5, 1, 8 + 2 + 3 * 12 + 4}});
            b.insert(b.end(), {0, 0, 0, 72, 0, 0, 0, 1});
            EXPECT_EQ(orientation_of(b), int(o)) << (big ? "MM " : "II ") << o << " among others";
        }
    }
}

// Every block that says no orientation, or none that can be taken, gives 1.
TEST_F(exif_orientation_test, AnythingElseIsOne)
{
    const std::vector<uint8_t> six = tiff(false, {{ORIENTATION, 3, 1, 6}});
    std::vector<uint8_t> loop = tiff(true, {{MAKE, 2, 4, 0x00414141}}, 8);  // IFD1 is IFD0 again
    std::vector<uint8_t> bad_header = six;
    bad_header[2] = 43;
    const std::vector<uint8_t> far_ifd = {'I', 'I', 42, 0, 0xF0, 0xFF, 0xFF, 0xFF};
    struct case_ {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const case_ cases[] = {
        {"no orientation", tiff(false, {{MAKE, 2, 4, 0x00414141}})},
        {"no entries", tiff(true, {})},
        {"orientation 0", tiff(false, {{ORIENTATION, 3, 1, 0}})},
        {"orientation 9", tiff(true, {{ORIENTATION, 3, 1, 9}})},
        {"orientation 0x0106 (a long's high half)", tiff(false, {{ORIENTATION, 3, 1, 0x0106}})},
        {"orientation as a long", tiff(false, {{ORIENTATION, 4, 1, 6}})},
        {"no components", tiff(false, {{ORIENTATION, 3, 0, 6}})},
        {"cut in its entry", std::vector<uint8_t>(six.begin(), six.begin() + 14)},
        {"cut in its header", std::vector<uint8_t>(six.begin(), six.begin() + 6)},
        {"the first directory past the end", far_ifd},
        {"a directory that points at itself", loop},
        {"not TIFF", bad_header},
        {"nothing", {}},
        {"JPEG markers", {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10, 'E', 'x', 'i', 'f', 0, 0}},
    };
    for (const case_& c : cases)
        EXPECT_EQ(orientation_of(c.bytes), 1) << c.what;
    // Its values stored past the end: the count says 1000 shorts.
    EXPECT_EQ(orientation_of(tiff(false, {{ORIENTATION, 3, 1000, 0x7FFFFFF0}})), 1);
    // An orientation in IFD1 (the thumbnail's) is not the picture's.
    std::vector<uint8_t> in_ifd1 = tiff(false, {{MAKE, 2, 4, 0x00414141}}, 26);
    const std::vector<uint8_t> ifd1 = tiff(false, {{ORIENTATION, 3, 1, 8}});
    in_ifd1.insert(in_ifd1.end(), ifd1.begin() + 8, ifd1.end());
    EXPECT_EQ(orientation_of(in_ifd1), 1);
}

// A block of more than EXIF_MAX_BYTES is not read, whatever it holds; one
// of exactly that many is.
TEST_F(exif_orientation_test, TooLargeABlockIsLeftUnread)
{
    std::vector<uint8_t> b = tiff(true, {{ORIENTATION, 3, 1, 3}});
    b.resize(EXIF_MAX_BYTES, 0);
    EXPECT_EQ(orientation_of(b), 3);
    b.push_back(0);
    EXPECT_EQ(orientation_of(b), 1);
}

}  // namespace
