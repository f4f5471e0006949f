// The coordinate conversion on arbitrary words, against the decimal value
// of the word's number taken modulo 65536.
#include <string>

#include "fuzz_io.h"
#include "coord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t n)
{
    std::string word(reinterpret_cast<const char*>(data), n);
    word = word.substr(0, word.find('\0'));

    size_t at = word.find_first_not_of(" \t");
    if (at == std::string::npos)
        at = word.size();
    bool negative = false;
    if (at < word.size() && (word[at] == '+' || word[at] == '-')) {
        negative = word[at] == '-';
        ++at;
    }
    // The number modulo 65536, from its digits in any length.
    unsigned long value = 0;
    while (at < word.size() && word[at] >= '0' && word[at] <= '9') {
        value = (value * 10 + static_cast<unsigned long>(word[at] - '0')) % 65536;
        ++at;
    }
    if (negative)
        value = (65536 - value) % 65536;
    long want = value >= 32768 ? static_cast<long>(value) - 65536 : static_cast<long>(value);

    FUZZ_CHECK(tool_coord(word.c_str()) == want);
    return 0;
}
