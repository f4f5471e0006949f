/*
 * Turns a typed word into a signed 16-bit number in one pass, without error reports.
 */
#include "coord.h"

int16_t tool_coord(const char* word)
{
    const char* p = word;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+') {
        ++p;
    } else if (*p == '-') {
        negative = true;
        ++p;
    }
    // Unsigned 16-bit arithmetic: each step keeps the low 16 bits.
    uint16_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(*p - '0'));
    // Negation wraps too: "-32768" holds 32768, stays 32768 here and returns as -32768.
    if (negative)
        value = static_cast<uint16_t>(0u - value);
    return static_cast<int16_t>(value);
}
