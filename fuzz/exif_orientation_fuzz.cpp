// The EXIF orientation of arbitrary bytes taken as a TIFF block: whatever
// they hold, libexif's parse must end without fault (no read past the
// block, no leak) and give a number from 1 to 8, the same every time.
#include <cstddef>
#include <cstdint>

#include "exif_orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t n)
{
    const int o = exif_orientation(data, n);
    if (o < 1 || o > 8 || exif_orientation(data, n) != o)
        __builtin_trap();
    return 0;
}
