// Draws a line of text onto the host screen, as a program that offers text
// drawing would: text_driver x y text [sjis]
// The text is UTF-8 unless "sjis" follows it.  Exit status 0 when drawn, 1
// for a wrong command line, 2 when it could not be drawn.
#include <cstdlib>
#include <cstring>

#include "platform/dos_out.h"
#include "platform/screen_file.h"
#include "tools/screen_text.h"

int main(int argc, char** argv)
{
    if (argc < 4) {
        plat_puts(PLAT_STDERR, "usage: text_driver x y text [sjis]\n");
        return 1;
    }
    const int16_t encoding = argc > 4 && std::strcmp(argv[4], "sjis") == 0 ? SCREEN_TEXT_SJIS : SCREEN_TEXT_UTF8;
    plat_screen screen;
    if (!plat_screen_open(&screen, 1))
        return 2;
    const int16_t ok = screen_text(screen.mem, static_cast<uint16_t>(std::atoi(argv[1])),
                                   static_cast<int16_t>(std::atoi(argv[2])), argv[3], encoding);
    plat_screen_close(&screen);
    return ok ? 0 : 2;
}
