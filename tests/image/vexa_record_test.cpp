/*
 * Exercises the image record without going through image files: its allocation, the lookups in the
 * size table, the level of a character, the reverse flag and the header printout. Most tests set
 * header fields directly on an image_holder's record and then make one call, so the outcome
 * depends on those fields alone. Allocation is observed through alloc_counter and printing through
 * stream_capture, both set up before the call they watch.
 */
#include <gtest/gtest.h>

#include "vexa.h"
#include "image_fixture.h"
#include "dos_out.h"
#include "support/alloc_counter.h"
#include "support/capture.h"

namespace {

TEST(VexaRecord, NewRecordHasZeroHeaderInOneBlock)
{
    // Has to exist before vexa_new for the block to be counted. One live block means header and
    // pixels share a single allocation, which one vexa_free releases.
    alloc_counter counter;
    vexa_image* img = vexa_new();
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->size, 0);
    EXPECT_EQ(img->height, 0);
    EXPECT_EQ(img->width, 0);
    EXPECT_EQ(img->reverse_f, 0);
    EXPECT_EQ(counter.live(), 1);
    vexa_free(img);
    EXPECT_EQ(counter.live(), 0);
    vexa_free(nullptr);
}

TEST(VexaRecord, NewReturnsNullWhenMemoryRunsOut)
{
    alloc_counter counter(1);
    EXPECT_EQ(vexa_new(), nullptr);
    // A failed creation must leave no block behind, since the caller gets no pointer to free.
    EXPECT_EQ(counter.live(), 0);
}

TEST(VexaRecord, LookupSizeUsesTheTableAndKeepsDimensionsOnAMiss)
{
    // 576 + 65536 has the same low 16 bits as 576, so a lookup that narrowed the size to 16 bits
    // would wrongly find 48 by 48.
    struct {
        int32_t size;
        int16_t result, height, width;
    } cases[] = {
        {576, 1, 48, 48}, {256, 1, 32, 32}, {384, 1, 24, 64},
        {0, 0, 7, 8},     {300, 0, 7, 8},   {-1, 0, 7, 8},
        {577, 0, 7, 8},   {576 + 65536, 0, 7, 8},
    };
    for (const auto& c : cases) {
        image_holder img;
        // 7 and 8 belong to no row of the table, so finding them afterwards shows that a miss
        // wrote neither field.
        img->height = 7;
        img->width = 8;
        img->size = c.size;
        EXPECT_EQ(vexa_lookup_size(img.img), c.result) << c.size;
        EXPECT_EQ(img->height, c.height) << c.size;
        EXPECT_EQ(img->width, c.width) << c.size;
        EXPECT_EQ(vexa_height(img.img), c.height);
        EXPECT_EQ(vexa_width(img.img), c.width);
    }
}

// Every row is found by its bytes, its dimensions and its word, and the word
// is the one that names it; nothing else is found.
TEST(VexaRecord, SizeLookupsFindEachRowByBytesDimensionsAndWord)
{
    // In the order of vexa_size_table, width first: the last row is 64 wide and 24 high. A row
    // added to the table needs its word here too, or its entry is a null pointer.
    const char* const words[VEXA_SIZE_ROWS] = {"48x48", "32x32", "64x24"};
    for (int i = 0; i < VEXA_SIZE_ROWS; ++i) {
        const vexa_size_row* row = &vexa_size_table[i];
        char name[VEXA_SIZE_NAME_BYTES];
        vexa_size_name(row, name);
        EXPECT_STREQ(name, words[i]);
        // The lookups are compared by address: each must return the table's own row, not an equal
        // copy.
        EXPECT_EQ(vexa_size_named(words[i]), row) << words[i];
        EXPECT_EQ(vexa_size_of_bytes(row->size), row) << words[i];
        EXPECT_EQ(vexa_size_of(row->width, row->height), row) << words[i];
    }
    // Only the word as written: no other spelling, no height first.
    for (const char* word : {"", "48", "48x", "x48", "048x48", "48X48", "48x48 ", " 48x48", "48x480", "24x64",
                             "48x48x48", "+48x48", "48x+48"})
        EXPECT_EQ(vexa_size_named(word), nullptr) << '"' << word << '"';
    for (const int32_t n : {0, -1, 1, 255, 257, 383, 385, 575, 577, 576 + 65536})
        EXPECT_EQ(vexa_size_of_bytes(n), nullptr) << n;
    EXPECT_EQ(vexa_size_of(24, 64), nullptr);
    // 48 and 32 each occur in the table but not together, so both dimensions have to match the
    // same row.
    EXPECT_EQ(vexa_size_of(48, 32), nullptr);
    EXPECT_EQ(vexa_size_of(48 + 65536, 48), nullptr);
}

TEST(VexaRecord, CharLevelKnowsOnlyTheFourLevelCharacters)
{
    EXPECT_EQ(vexa_char_level(' '), 0);
    EXPECT_EQ(vexa_char_level('.'), 1);
    EXPECT_EQ(vexa_char_level('/'), 2);
    EXPECT_EQ(vexa_char_level('%'), 3);
    for (int c = 0; c < 256; ++c) {
        if (c == ' ' || c == '.' || c == '/' || c == '%')
            continue;
        // Any other byte counts as level 0, the same as a space. The cast makes values from 128 up
        // negative where char is signed, so the function must cope with those too.
        EXPECT_EQ(vexa_char_level(static_cast<char>(c)), 0) << c;
    }
}

TEST(VexaRecord, ReverseFlagSetsAndClears)
{
    image_holder img;
    vexa_set_reverse(img.img);
    EXPECT_EQ(img->reverse_f, 1);
    vexa_clear_reverse(img.img);
    EXPECT_EQ(img->reverse_f, 0);
}

TEST(VexaRecord, InfoPrintsTheFourHeaderValuesRightAligned)
{
    stream_capture out(PLAT_STDOUT);
    image_holder img;
    vexa_info(img.img);
    img->size = 576;
    img->height = 48;
    img->width = 48;
    img->reverse_f = 1;
    vexa_info(img.img);
    img->size = -1;
    // Values are padded to four columns after the space, and a longer one widens its line instead
    // of being cut: 12345 takes five.
    img->height = 12345;
    vexa_info(img.img);
    EXPECT_EQ(out.text(),
              "Size      =    0\r\nHeight    =    0\r\nWidth     =    0\r\nreserse_f =    0\r\n"
              "Size      =  576\r\nHeight    =   48\r\nWidth     =   48\r\nreserse_f =    1\r\n"
              "Size      =   -1\r\nHeight    = 12345\r\nWidth     =   48\r\nreserse_f =    1\r\n");
}

TEST(VexaRecord, InfoIsOneWriteDoneByTheReturn)
{
    stream_capture out(PLAT_STDOUT);
    image_holder img;
    vexa_info(img.img);
    // Looked at straight after the call with no flush in between, so output still waiting in a
    // buffer would fail here, as would one write per line.
    ASSERT_EQ(out.writes().size(), 1u);
    EXPECT_EQ(out.writes()[0], "Size      =    0\r\nHeight    =    0\r\nWidth     =    0\r\nreserse_f =    0\r\n");
}

}  // namespace
