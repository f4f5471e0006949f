// CP932 through the C library's iconv.
#include "host_codepage.h"

#include <iconv.h>

namespace {
// iconv_open reports failure with this same value, so it also marks the descriptor as not open.
iconv_t cd = reinterpret_cast<iconv_t>(-1);
}

bool host_cp932_open()
{
    if (cd == reinterpret_cast<iconv_t>(-1))
        cd = iconv_open("UTF-32BE", "CP932");
    return cd != reinterpret_cast<iconv_t>(-1);
}

uint32_t host_cp932_pair(uint8_t lead, uint8_t trail)
{
    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    unsigned char out[8];
    char* inp = in;
    char* outp = reinterpret_cast<char*>(out);
    size_t inleft = 2;
    size_t outleft = sizeof out;
    // Returns the descriptor to its initial state, so a pair that failed earlier cannot affect
    // this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Two single-byte characters, such as 0x41 0x42, would give eight bytes and are refused.
    if (iconv(cd, &inp, &inleft, &outp, &outleft) == static_cast<size_t>(-1) || inleft != 0 ||
        sizeof out - outleft != 4)
        return HOST_NO_CHAR;
    return static_cast<uint32_t>(out[0]) << 24 | static_cast<uint32_t>(out[1]) << 16 |
           static_cast<uint32_t>(out[2]) << 8 | out[3];
}

void host_cp932_close()
{
    if (cd != reinterpret_cast<iconv_t>(-1))
        iconv_close(cd);
    cd = reinterpret_cast<iconv_t>(-1);
}
