// GNU Unifont's Japanese glyphs, where Debian's unifont package puts them.
#include "host_font.h"

const char* host_font_default() { return "/usr/share/unifont/unifont_jp.hex"; }
