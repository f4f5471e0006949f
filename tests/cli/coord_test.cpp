/*
 * Runs tool_coord over a table of words and expects the leading decimal number, wrapped modulo
 * 65536 into a signed 16-bit value, and 0 where no digit follows the optional blanks and sign:
 * 99999 - 65536 = 34463, which is -31073 as a signed word.
 */
#include <gtest/gtest.h>

#include "coord.h"

namespace {

TEST(ToolCoord, ReadsDecimalWordsAsSigned16BitValues)
{
    struct {
        const char* word;
        int16_t value;
    } cases[] = {
        {"120", 120},
        {"0", 0},
        {"007", 7},
        {"+16", 16},
        {"16px", 16},
        {"1e3", 1},
        {"0x10", 0},
        {"px", 0},
        {"", 0},
        {"+", 0},
        {"-", 0},
        {"+-3", 0},    // one sign only
        {"- 3", 0},    // no blank after the sign
        {" \t 42", 42},
        {"\n5", 0},    // only blanks and tabs are skipped
        {" -5", -5},
        {"\t-0", 0},
        {"32767", 32767},
        {"32768", -32768},
        {"65535", -1},
        {"65536", 0},
        {"65537", 1},
        {"99999", -31073},
        {"123456789", -13035},
        {" -32768", -32768},
        {" -65535", 1},
        {" -1x", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tool_coord(c.word), c.value) << '"' << c.word << '"';
}

}  // namespace
