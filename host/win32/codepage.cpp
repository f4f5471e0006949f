// CP932 through the system's code page 932.
#include "host_codepage.h"

#include <windows.h>

bool host_cp932_open() { return IsValidCodePage(932); }

uint32_t host_cp932_pair(uint8_t lead, uint8_t trail)
{
    const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    wchar_t out[4];
    // MB_ERR_INVALID_CHARS makes an undefined pair fail with 0 instead of giving a substitute
    // character. Two single-byte characters, such as 0x41 0x42, give two units that are no
    // surrogate pair, so they end as HOST_NO_CHAR too.
    const int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, in, 2, out, 4);
    if (n == 1)
        return static_cast<uint16_t>(out[0]);
    if (n == 2 && out[0] >= 0xD800 && out[0] <= 0xDBFF && out[1] >= 0xDC00 && out[1] <= 0xDFFF)
        return 0x10000 + ((static_cast<uint32_t>(out[0]) - 0xD800) << 10) + (static_cast<uint32_t>(out[1]) - 0xDC00);
    return HOST_NO_CHAR;
}

void host_cp932_close() {}
