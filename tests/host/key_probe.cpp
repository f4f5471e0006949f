// Asks the keyboard service for keys without a console: one poll, one wait
// (which must not wait), and prints what they gave.
#include <cstdio>

#include "gr.h"

int main()
{
    const int16_t polled = gr_getkey(0x11);
    const int16_t waited = gr_getkey(0x10);
    std::printf("%d %d\n", polled, waited);
    return 0;
}
