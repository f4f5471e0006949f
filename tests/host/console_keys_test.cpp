// Console key events through the bytes a terminal sends and the one
// decoder: each gives the key word that the same key gives from a terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_keys.h"
#include "key_decode.h"

namespace {

// Runs tables of key cases through two steps: console_key_bytes turns a case's events, in order
// and with one shared state, into a string of bytes, and plat_key_decode turns that same string
// into key words. Each result is compared with the table, so a wrong byte and a wrong word show up
// apart. One test body serves the tables of characters, function keys, and cursor and editing
// keys.
constexpr uint32_t SHIFT = CONSOLE_SHIFT;
constexpr uint32_t CTRL = CONSOLE_LEFT_CTRL;
constexpr uint32_t ALT = CONSOLE_LEFT_ALT;
// Windows reports AltGr as right Alt together with left Ctrl. This pair must give the plain
// character, while right Alt by itself counts as Alt and puts an escape before it.
constexpr uint32_t ALTGR = CONSOLE_RIGHT_ALT | CONSOLE_LEFT_CTRL;

struct key_case {
    const char* label;
    // Each event is written as virtual key, UTF-16 unit (0 when the key types nothing), modifier
    // flags.
    std::vector<console_key_event> events;   // one key, or a surrogate pair
    std::string bytes;                       // what the terminal would send
    std::vector<uint16_t> keys;              // and the key words they decode to
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in key_case's namespace.
void PrintTo(const key_case& c, std::ostream* os) { *os << c.label; }

// Every key word the bytes decode to, taken as complete.
std::vector<uint16_t> decode_all(const std::string& bytes)
{
    std::vector<uint16_t> words;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    int32_t left = static_cast<int32_t>(bytes.size());
    while (left > 0) {
        plat_keys keys;
        // The 1 marks the input as complete, so a lone escape byte comes out as the Esc key,
        // 0x011B.
        const int32_t used = plat_key_decode(p, left, 1, &keys);
        // Without this stop, a decoder that takes nothing would loop forever; the bytes left over
        // then show as missing words.
        if (used <= 0)
            break;
        words.insert(words.end(), keys.key, keys.key + keys.count);
        p += used;
        left -= used;
    }
    return words;
}

class console_keys : public ::testing::TestWithParam<key_case> {};

TEST_P(console_keys, give_the_terminal_bytes_and_key_words)
{
    const key_case& c = GetParam();
    // Kept across the events of one case, since the first half of a surrogate pair must be
    // remembered until the second: 0xD83D then 0xDE00 make 0x10000 + 0x3D * 0x400 + 0x200 =
    // 0x1F600.
    console_key_state state;
    std::string bytes;
    for (const console_key_event& e : c.events) {
        uint8_t out[CONSOLE_KEY_MAX];
        const int32_t n = console_key_bytes(e, &state, out);
        // Zero is a valid count (Shift alone sends nothing), but a negative one must stop the test
        // before the cast to size_t makes it huge.
        ASSERT_GE(n, 0);
        ASSERT_LE(n, CONSOLE_KEY_MAX);
        bytes.append(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
    }
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(decode_all(bytes), c.keys);
}

// The low byte of a word is the character and the high byte the key's scan code: 0x1E61 is 0x61,
// "a". U+3042 gives two words, one for each Shift-JIS byte, 82 A0. AltGr+Q gets the high byte 03
// of the 2 key, because the byte "@" no longer tells which key was pressed. The NUL strings need a
// length, as a "\0" literal would become an empty string, and "\x1b" "a" is split so that the a is
// not read as a hex digit.
INSTANTIATE_TEST_SUITE_P(
    characters, console_keys,
    ::testing::Values(key_case{"a", {{'A', 'a', 0}}, "a", {0x1E61}},
                      key_case{"Shift+A", {{'A', 'A', SHIFT}}, "A", {0x1E41}},
                      key_case{"Enter", {{0x0D, 0x0D, 0}}, "\r", {0x1C0D}},
                      key_case{"Tab", {{0x09, 0x09, 0}}, "\t", {0x0F09}},
                      key_case{"Shift+Tab", {{0x09, 0x09, SHIFT}}, "\x1b[Z", {0x0F00}},
                      key_case{"Backspace", {{0x08, 0x08, 0}}, "\x08", {0x0E08}},
                      key_case{"Esc", {{0x1B, 0x1B, 0}}, "\x1b", {0x011B}},
                      key_case{"Ctrl+C", {{'C', 0x03, CTRL}}, "\x03", {0x2E03}},
                      key_case{"Ctrl+Z", {{'Z', 0x1A, CONSOLE_RIGHT_CTRL}}, "\x1a", {0x2C1A}},
                      key_case{"Ctrl+Space", {{0x20, 0x20, CTRL}}, std::string(1, '\0'), {0x0300}},
                      key_case{"Ctrl+2", {{'2', 0, CTRL}}, std::string(1, '\0'), {0x0300}},
                      key_case{"Alt+A", {{'A', 'a', ALT}}, "\x1b" "a", {0x1E00}},
                      key_case{"right Alt+1", {{'1', '1', CONSOLE_RIGHT_ALT}}, "\x1b" "1", {0x7800}},
                      key_case{"Alt+Esc", {{0x1B, 0x1B, ALT}}, "\x1b\x1b", {0x0100}},
                      key_case{"AltGr+Q: @ on a German keyboard", {{'Q', '@', ALTGR}}, "@", {0x0340}},
                      key_case{"U+3042", {{0, 0x3042, 0}}, "\xe3\x81\x82", {0x0082, 0x00A0}},
                      key_case{"U+FF71, half-width", {{0, 0xFF71, 0}}, "\xef\xbd\xb1", {0x00B1}},
                      key_case{"U+1F600 in two halves", {{0, 0xD83D, 0}, {0, 0xDE00, 0}}, "\xf0\x9f\x98\x80", {}},
                      key_case{"a lone second half", {{0, 0xDE00, 0}}, "", {}},
                      key_case{"Shift alone", {{0x10, 0, SHIFT}}, "", {}},
                      key_case{"Caps Lock", {{0x14, 0, 0}}, "", {}}));

// The number before the final letter or tilde is 1 plus 1 for Shift, 2 for Alt and 4 for Ctrl, so
// Ctrl+Alt is 7.
INSTANTIATE_TEST_SUITE_P(
    function_keys, console_keys,
    ::testing::Values(key_case{"F1", {{0x70, 0, 0}}, "\x1bOP", {0x3B00}},
                      key_case{"F4", {{0x73, 0, 0}}, "\x1bOS", {0x3E00}},
                      key_case{"F5", {{0x74, 0, 0}}, "\x1b[15~", {0x3F00}},
                      key_case{"F10", {{0x79, 0, 0}}, "\x1b[21~", {0x4400}},
                      key_case{"F11", {{0x7A, 0, 0}}, "\x1b[23~", {0x8500}},
                      key_case{"F12", {{0x7B, 0, 0}}, "\x1b[24~", {0x8600}},
                      key_case{"Shift+F1", {{0x70, 0, SHIFT}}, "\x1b[1;2P", {0x5400}},
                      key_case{"Ctrl+F5", {{0x74, 0, CTRL}}, "\x1b[15;5~", {0x6200}},
                      key_case{"Alt+F12", {{0x7B, 0, ALT}}, "\x1b[24;3~", {0x8C00}},
                      key_case{"Ctrl+Alt+F2", {{0x71, 0, CTRL | ALT}}, "\x1b[1;7Q", {0x6900}}));

// Shift+Up sends other bytes than Up yet decodes to the same word. The low byte is E0 for plain
// and Ctrl keys, but 00 with Alt.
INSTANTIATE_TEST_SUITE_P(
    cursor_and_editing_keys, console_keys,
    ::testing::Values(key_case{"Up", {{0x26, 0, 0}}, "\x1b[A", {0x48E0}},
                      key_case{"Down", {{0x28, 0, 0}}, "\x1b[B", {0x50E0}},
                      key_case{"Right", {{0x27, 0, 0}}, "\x1b[C", {0x4DE0}},
                      key_case{"Left", {{0x25, 0, 0}}, "\x1b[D", {0x4BE0}},
                      key_case{"Home", {{0x24, 0, 0}}, "\x1b[H", {0x47E0}},
                      key_case{"End", {{0x23, 0, 0}}, "\x1b[F", {0x4FE0}},
                      key_case{"Insert", {{0x2D, 0, 0}}, "\x1b[2~", {0x52E0}},
                      key_case{"Delete", {{0x2E, 0, 0}}, "\x1b[3~", {0x53E0}},
                      key_case{"Page Up", {{0x21, 0, 0}}, "\x1b[5~", {0x49E0}},
                      key_case{"Page Down", {{0x22, 0, 0}}, "\x1b[6~", {0x51E0}},
                      key_case{"Ctrl+Right", {{0x27, 0, CTRL}}, "\x1b[1;5C", {0x74E0}},
                      key_case{"Ctrl+Up", {{0x26, 0, CONSOLE_RIGHT_CTRL}}, "\x1b[1;5A", {0x8DE0}},
                      key_case{"Shift+Up", {{0x26, 0, SHIFT}}, "\x1b[1;2A", {0x48E0}},
                      key_case{"Alt+Left", {{0x25, 0, ALT}}, "\x1b[1;3D", {0x9B00}},
                      key_case{"Ctrl+Delete", {{0x2E, 0, CTRL}}, "\x1b[3;5~", {0x93E0}},
                      key_case{"Alt+Page Down", {{0x22, 0, ALT}}, "\x1b[6;3~", {0xA100}}));

}  // namespace
