// The EXIF orientation in a build without libexif (exif_orientation.h):
// every picture as its rows are stored.
#include "exif_orientation.h"

int exif_orientation(const uint8_t*, std::size_t) { return 1; }

bool exif_orientation_read_here() { return false; }
