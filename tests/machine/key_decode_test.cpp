// Terminal bytes to key words, and the Shift JIS table that text input and
// the font share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_decode.h"
#include "sjis.h"

namespace {

// One decoding: the bytes sent, the flag passed along with them, and what should come back. No
// bytes used and no keys means the decoder waits for more; bytes used and no keys means they are
// dropped.
struct decode_case {
    std::string bytes;
    // 0 while more bytes may follow, 1 when none will: ESC [ alone gives nothing at 0 and Alt+[ at
    // 1.
    int16_t complete;
    int32_t used;
    std::vector<uint16_t> keys;
};

// googletest finds this by the type of its argument, so it has to stay in the namespace of
// decode_case. It shows the bytes escaped, which names a failing case by its input.
void PrintTo(const decode_case& c, std::ostream* os) { *os << testing::PrintToString(c.bytes); }

class key_decode : public ::testing::TestWithParam<decode_case> {};

TEST_P(key_decode, gives_the_machines_key_words)
{
    const decode_case& c = GetParam();
    plat_keys keys;
    // A count that no case expects, so a decoder that leaves the count unset fails even where no
    // key should come.
    keys.count = 99;
    const int32_t used = plat_key_decode(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                         static_cast<int32_t>(c.bytes.size()), c.complete, &keys);
    EXPECT_EQ(used, c.used);
    // Key words are copied only for a count of 1 or 2. A wrong count then fails the checks below
    // instead of reading past the keys.
    std::vector<uint16_t> got(keys.key, keys.key + (keys.count > 0 && keys.count <= 2 ? keys.count : 0));
    EXPECT_EQ(keys.count, static_cast<int16_t>(c.keys.size()));
    EXPECT_EQ(got, c.keys);
}

// A key word is the scan code in the high byte and the character in the low one: "a" is 1E61h, "A"
// the same key with 41h. One call takes one key, so "ab" uses 1 byte and leaves the "b". DEL and
// 08h both read as Backspace.
INSTANTIATE_TEST_SUITE_P(
    printable_and_control, key_decode,
    ::testing::Values(decode_case{"a", 0, 1, {0x1E61}}, decode_case{"A", 0, 1, {0x1E41}},
                      decode_case{"ab", 0, 1, {0x1E61}}, decode_case{"1", 0, 1, {0x0231}},
                      decode_case{"!", 0, 1, {0x0221}}, decode_case{" ", 0, 1, {0x3920}},
                      decode_case{"/", 0, 1, {0x352F}}, decode_case{"~", 0, 1, {0x297E}},
                      decode_case{"\r", 0, 1, {0x1C0D}}, decode_case{"\t", 0, 1, {0x0F09}},
                      decode_case{"\x7f", 0, 1, {0x0E08}}, decode_case{"\x08", 0, 1, {0x0E08}},
                      decode_case{"\x03", 0, 1, {0x2E03}}, decode_case{"\x1a", 0, 1, {0x2C1A}},
                      decode_case{std::string(1, '\0'), 0, 1, {0x0300}}));

// ESC before a key stands for Alt, and the word then has character 0: Alt+A is 1E00h. A sequence
// of no known key is still used up whole. In the last case the five bytes before 03h go and 03h
// stays for the next call. The literals are split because "\x1ba" would read as one longer hex
// escape.
INSTANTIATE_TEST_SUITE_P(
    escape_and_alt, key_decode,
    ::testing::Values(decode_case{"\x1b", 0, 0, {}},                 // may be the start of a sequence
                      decode_case{"\x1b", 1, 1, {0x011B}},           // Esc alone
                      decode_case{"\x1b" "a", 0, 2, {0x1E00}},       // Alt+A
                      decode_case{"\x1b" "1", 0, 2, {0x7800}},       // Alt+1
                      decode_case{"\x1b" "=", 0, 2, {0x8300}},       // Alt+=
                      decode_case{"\x1b\x1b", 0, 2, {0x0100}},       // Alt+Esc
                      decode_case{"\x1b[", 0, 0, {}},
                      decode_case{"\x1b[", 1, 2, {0x1A00}},          // Alt+[
                      decode_case{"\x1b[1;5", 0, 0, {}},
                      decode_case{"\x1b[99~", 0, 5, {}},             // a sequence of no key
                      decode_case{"\x1b[1;5\x03", 0, 5, {}}));      // cut by a control byte

// Terminals send F1 as ESC O P, ESC [ 11 ~ or ESC [ [ A, and each must give 3B00h. The number
// after the semicolon is the modifier, 2 for Shift, 3 for Alt and 5 for Ctrl: 15;5 is Ctrl+F5,
// 6200h.
INSTANTIATE_TEST_SUITE_P(
    function_keys, key_decode,
    ::testing::Values(decode_case{"\x1bOP", 0, 3, {0x3B00}}, decode_case{"\x1bOS", 0, 3, {0x3E00}},
                      decode_case{"\x1b[11~", 0, 5, {0x3B00}}, decode_case{"\x1b[[A", 0, 4, {0x3B00}},
                      decode_case{"\x1b[[E", 0, 4, {0x3F00}}, decode_case{"\x1b[15~", 0, 5, {0x3F00}},
                      decode_case{"\x1b[21~", 0, 5, {0x4400}}, decode_case{"\x1b[23~", 0, 5, {0x8500}},
                      decode_case{"\x1b[24~", 0, 5, {0x8600}}, decode_case{"\x1b[1;2P", 0, 6, {0x5400}},
                      decode_case{"\x1b[15;5~", 0, 7, {0x6200}}, decode_case{"\x1b[24;3~", 0, 7, {0x8C00}},
                      decode_case{"\x1bO2Q", 0, 4, {0x5500}}));

// The low byte E0h marks the extended keys. Ctrl changes the scan code (Right goes from 4Dh to
// 74h), Shift leaves Up as it was, and Alt gives character 0 in place of E0h.
INSTANTIATE_TEST_SUITE_P(
    cursor_and_editing_keys, key_decode,
    ::testing::Values(decode_case{"\x1b[A", 0, 3, {0x48E0}}, decode_case{"\x1b[B", 0, 3, {0x50E0}},
                      decode_case{"\x1b[C", 0, 3, {0x4DE0}}, decode_case{"\x1b[D", 0, 3, {0x4BE0}},
                      decode_case{"\x1bOA", 0, 3, {0x48E0}}, decode_case{"\x1b[H", 0, 3, {0x47E0}},
                      decode_case{"\x1b[F", 0, 3, {0x4FE0}}, decode_case{"\x1b[1~", 0, 4, {0x47E0}},
                      decode_case{"\x1b[2~", 0, 4, {0x52E0}}, decode_case{"\x1b[3~", 0, 4, {0x53E0}},
                      decode_case{"\x1b[4~", 0, 4, {0x4FE0}}, decode_case{"\x1b[5~", 0, 4, {0x49E0}},
                      decode_case{"\x1b[6~", 0, 4, {0x51E0}}, decode_case{"\x1b[1;5C", 0, 6, {0x74E0}},
                      decode_case{"\x1b[1;5A", 0, 6, {0x8DE0}}, decode_case{"\x1b[1;2A", 0, 6, {0x48E0}},
                      decode_case{"\x1b[1;3D", 0, 6, {0x9B00}}, decode_case{"\x1b[3;5~", 0, 6, {0x93E0}},
                      decode_case{"\x1b[Z", 0, 3, {0x0F00}}));

// Text comes as its Shift JIS bytes, one key word each with scan code 0: U+3042 gives 82h, then
// A0h. After a broken lead byte only that byte is used, so the "a" behind E3h is still decoded by
// the next call.
INSTANTIATE_TEST_SUITE_P(
    text_beyond_ascii, key_decode,
    ::testing::Values(decode_case{"\xe3\x81\x82", 0, 3, {0x0082, 0x00A0}},   // U+3042
                      decode_case{"\xef\xbd\xb1", 0, 3, {0x00B1}},           // U+FF71, half-width
                      decode_case{"\xe3\x81", 0, 0, {}},                     // the rest may follow
                      decode_case{"\xe3\x81", 1, 2, {}},
                      decode_case{"\xf0\x9f\x98\x80", 0, 4, {}},             // U+1F600: no code
                      decode_case{"\xff", 0, 1, {0x00FF}},                   // no UTF-8: the byte itself
                      decode_case{"\xe3" "a", 0, 1, {0x00E3}}));

TEST(sjis, table_and_its_reverse_agree_on_every_double_byte_code)
{
    ASSERT_EQ(plat_sjis_double_ready(), 1);
    int mapped = 0;
    // The loops run over more than the valid codes; 817Fh, for one, has no character and is
    // skipped.
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const auto code = static_cast<uint16_t>(lead << 8 | trail);
            const uint32_t ch = plat_sjis_to_unicode(code);
            if (ch == PLAT_NO_CHAR)
                continue;
            ++mapped;
            uint8_t back[2];
            // Stops the test on failure, as both bytes of back must be written before they are
            // read below.
            ASSERT_EQ(plat_sjis_from_unicode(ch, back), 2) << std::hex << code;
            // A character with two codes comes back as one of them, which
            // maps to the same character.
            EXPECT_EQ(plat_sjis_to_unicode(static_cast<uint16_t>(back[0] << 8 | back[1])), ch) << std::hex << code;
        }
    }
    // Codes without a character are skipped above, so a nearly empty table would pass without this
    // floor.
    EXPECT_GT(mapped, 7000);
}

// Codes below 100h are single bytes: A1h to DFh lie FEC0h below their half-width characters, so
// A1h gives FF61h. The codes without a character are mostly at the edges of the ranges.
TEST(sjis, known_codes)
{
    struct pair {
        uint16_t code;
        uint32_t ch;
    };
    for (const pair& p : {pair{0x41, 0x41}, pair{0x5C, 0x5C}, pair{0xA1, 0xFF61}, pair{0xDF, 0xFF9F},
                          pair{0x80, PLAT_NO_CHAR}, pair{0xA0, PLAT_NO_CHAR}, pair{0xFD, PLAT_NO_CHAR},
                          pair{0x8140, 0x3000}, pair{0x82A0, 0x3042}, pair{0x889F, 0x4E9C},
                          pair{0x8198, 0x00A7}, pair{0x8540, PLAT_NO_CHAR}, pair{0xFF40, PLAT_NO_CHAR},
                          pair{0x817F, PLAT_NO_CHAR}, pair{0x00FF, PLAT_NO_CHAR}}) {
        EXPECT_EQ(plat_sjis_to_unicode(p.code), p.ch) << std::hex << p.code;
    }
}

}  // namespace
