// Key input through the keyboard service.
#include "bios.h"
#include "gr.h"

int16_t gr_text_getkey(gr_text* t, uint16_t mode)
{
    const gr_text_desc& m = t->desc;
    const uint8_t fn = plat_lo(mode);
    plat_regs r = {};
    r.ax = plat_word(fn, fn);
    m.key_service(m.user, &r);
    const uint16_t key = r.ax;

    if (fn == 0x00 || fn == 0x10) {
        // A waiting function took the key from the buffer itself, and its
        // zero flag says nothing.  Its AX is the key read, whatever word it
        // is; only the carry flag says that no key could be read (no
        // terminal).
        if ((r.flags & PLAT_FLAG_CARRY) != 0)
            return -1;
    } else if ((r.flags & PLAT_FLAG_ZERO) == 0) {
        // A key is waiting: remove it through the console, which gives a
        // key without a character as two characters, 0 and the scan code.
        m.console_getch(m.user);
        if (plat_lo(key) == 0)
            m.console_getch(m.user);
    } else {
        return -1;   // mode is not 0 here: 0 is a waiting function
    }
    const uint8_t ch = plat_lo(key);
    if (ch != 0 && ch != 0xE0)
        return ch;
    return static_cast<int16_t>(key);
}

int16_t gr_getkey(uint16_t mode) { return gr_text_getkey(&gr_default_text, mode); }
