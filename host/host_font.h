// Where the host keeps the bitmap font that the font service reads when
// VEXA_FONT names none: /usr/share/unifont/unifont_jp.hex on POSIX,
// unifont_jp.hex beside the program on Windows.  Only the path: whether the
// file is there, and reading it, is the font service's (font_service.h).
#pragma once

// The default font file's path.
const char* host_font_default();
