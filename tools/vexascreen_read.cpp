// Taking the visible area out of the screen.
#include <cstring>

#include "platform/screen_file.h"
#include "tools/vexascreen.h"

void vs_copy_visible(const uint8_t* window, vs_visible* out)
{
    for (int y = 0; y < GR_HEIGHT; ++y)
        std::memcpy(out->rows[y], window + y * GR_PITCH, VS_ROW_BYTES);
}

bool vs_read_screen(vs_visible* out)
{
    plat_screen s;
    if (!plat_screen_open(&s, 0))
        return false;
    vs_copy_visible(s.mem, out);
    plat_screen_close(&s);
    return true;
}
