// Where the host keeps the bitmap font that the font service reads when
// VEXA_FONT names none.
#pragma once

// The default font file's path.
const char* host_font_default();
