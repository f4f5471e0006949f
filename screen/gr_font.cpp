// Glyph text: the font service's routines and the drawing of their glyphs.
#include "bios.h"
#include "gr.h"
#include "sjis.h"

namespace {

constexpr uint16_t FONT_SERVICE = 0x5000;
// These two limits keep the drawing loops inside glyph_buf even when font_height is larger than
// the buffer allows.
constexpr int16_t SINGLE_ROWS = GR_GLYPH_BYTES;       // one byte a row
constexpr int16_t DOUBLE_ROWS = GR_GLYPH_BYTES / 2;   // two bytes a row

// The machine's own services, as the default instance calls them.
void machine_int15(void*, plat_regs* r) { plat_int15(r); }
void machine_int16(void*, plat_regs* r) { plat_int16(r); }
int16_t machine_getch(void*) { return plat_console_getch(); }

}  // namespace

// Points at gr_default_screen rather than at its window, so text follows every later
// gr_set_window.
gr_text gr_default_text = {
    {machine_int15, machine_int16, machine_getch, nullptr, &plat_far_machine, &gr_default_screen}, 0, 0, 0, 0, {}};
int16_t& gr_font_width = gr_default_text.font_width;
int16_t& gr_font_height = gr_default_text.font_height;
uint32_t& gr_double_reader = gr_default_text.double_reader;
uint32_t& gr_single_reader = gr_default_text.single_reader;
uint8_t (&gr_glyph_buf)[GR_GLYPH_BYTES] = gr_default_text.glyph_buf;

// Turns four glyph bits into four pixels of level 0 or 3. The glyph's high bit is its leftmost
// pixel but the screen's leftmost is in bits 0-1, so the order flips: 0x8 gives 0x03, and 0xA
// gives 0x33.
const uint8_t gr_nibble_expand[16] = {
    0x00, 0xC0, 0x30, 0xF0, 0x0C, 0xCC, 0x3C, 0xFC, 0x03, 0xC3, 0x33, 0xF3, 0x0F, 0xCF, 0x3F, 0xFF,
};

// Copies the descriptor, but what its pointers lead to must outlive t. Both readers start at 0, so
// gr_text_font_init has to follow before glyphs can be read.
void gr_text_init(gr_text* t, const gr_text_desc* desc) { *t = {*desc, 0, 0, 0, 0, {}}; }

uint32_t gr_text_font_lookup(gr_text* t, int16_t single, int16_t width, int16_t height)
{
    plat_regs r = {};
    r.ax = FONT_SERVICE;
    r.bx = single != 0 ? 0x0000 : 0x0100;
    r.dx = plat_word(static_cast<uint8_t>(width), static_cast<uint8_t>(height));
    r.bp = 0;
    t->desc.font_service(t->desc.user, &r);
    // A nonzero high byte of AX means failure, returned as 0, which gr_text_read_glyph takes as no
    // reader.
    if (plat_hi(r.ax) != 0)
        return 0;
    return plat_far_of(r.es, r.bx);
}

int16_t gr_text_font_init(gr_text* t, int16_t width, int16_t height)
{
    t->font_width = width;
    t->font_height = height;
    // A double-byte character fills two cells: width 8 asks for a glyph 16 wide. One reader of the
    // two is enough for success.
    t->double_reader = gr_text_font_lookup(t, 0, static_cast<int16_t>(2 * width), height);
    t->single_reader = gr_text_font_lookup(t, 1, width, height);
    return t->double_reader != 0 || t->single_reader != 0 ? 1 : 0;
}

void gr_text_read_glyph(gr_text* t, uint16_t code)
{
    // Must split at 0xFF just as gr_text_put_glyph does, or the bytes would be drawn in the wrong
    // layout; 0xFF itself counts as double.
    const uint32_t reader = code < 0xFF ? t->single_reader : t->double_reader;
    if (reader == 0)
        return;
    // The reader takes its arguments in registers, so the buffer needs a segment and offset,
    // handed over in ES:SI.
    const plat_far buf = plat_far_table_data(t->desc.far, t->glyph_buf, GR_GLYPH_BYTES);
    plat_regs r = {};
    r.cx = code;
    r.es = plat_far_seg(buf);
    r.si = plat_far_off(buf);
    r.ds = r.es;
    plat_far_table_call(t->desc.far, reader, &r);
}

void gr_text_put_glyph(gr_text* t, uint16_t x, int16_t y, uint16_t code)
{
    uint8_t* w = t->desc.screen->window;
    const uint8_t* glyph = t->glyph_buf;
    // x is rounded down to a byte of four pixels: (10, 2) gives 512 + 2 = 514, the byte that
    // starts at pixel 8. The 16-bit casts here and below wrap each store into the window.
    auto offset = static_cast<uint16_t>(static_cast<uint16_t>(y) * GR_PITCH + (x >> 2));
    if (code < 0xFF) {
        for (int16_t r = 0; r < t->font_height && r < SINGLE_ROWS; ++r) {
            const uint8_t g = glyph[r];
            // Whole bytes are stored, so clear glyph bits set their pixels to level 0 instead of
            // leaving the background.
            w[offset] = gr_nibble_expand[g >> 4];
            w[static_cast<uint16_t>(offset + 1)] = gr_nibble_expand[g & 0x0F];
            offset = static_cast<uint16_t>(offset + GR_PITCH);
        }
        return;
    }
    for (int16_t r = 0; r < t->font_height && r < DOUBLE_ROWS; ++r) {
        const uint8_t g0 = glyph[2 * r];
        const uint8_t g1 = glyph[2 * r + 1];
        w[offset] = gr_nibble_expand[g0 >> 4];
        w[static_cast<uint16_t>(offset + 1)] = gr_nibble_expand[g0 & 0x0F];
        w[static_cast<uint16_t>(offset + 2)] = gr_nibble_expand[g1 >> 4];
        w[static_cast<uint16_t>(offset + 3)] = gr_nibble_expand[g1 & 0x0F];
        offset = static_cast<uint16_t>(offset + GR_PITCH);
    }
}

void gr_text_putc(gr_text* t, uint16_t x, int16_t y, uint16_t code)
{
    gr_text_read_glyph(t, code);
    gr_text_put_glyph(t, x, y, code);
}

void gr_text_puts(gr_text* t, uint16_t x, int16_t y, const char* text)
{
    // Bytes are read unsigned: a negative char such as 0xB1 would widen to 0xFFB1 and be taken for
    // a double-byte code.
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    while (*p != 0) {
        const uint8_t b = *p;
        if (plat_sjis_is_lead(b)) {
            if (p[1] == 0)
                return;   // a lead byte without its trail byte: the text ends here
            gr_text_putc(t, x, y, plat_word(b, p[1]));
            p += 2;
            x = static_cast<uint16_t>(x + 2 * t->font_width);
        } else {
            gr_text_putc(t, x, y, b);
            p += 1;
            x = static_cast<uint16_t>(x + t->font_width);
        }
    }
}

// The default instance's calls.
uint32_t gr_font_lookup(int16_t single, int16_t width, int16_t height)
{
    return gr_text_font_lookup(&gr_default_text, single, width, height);
}
// Comes before the drawing calls below: while the font height is still 0, gr_put_glyph draws no
// rows.
int16_t gr_font_init(int16_t width, int16_t height) { return gr_text_font_init(&gr_default_text, width, height); }
void gr_read_glyph(uint16_t code) { gr_text_read_glyph(&gr_default_text, code); }
void gr_put_glyph(uint16_t x, int16_t y, uint16_t code) { gr_text_put_glyph(&gr_default_text, x, y, code); }
void gr_putc(uint16_t x, int16_t y, uint16_t code) { gr_text_putc(&gr_default_text, x, y, code); }
void gr_puts(uint16_t x, int16_t y, const char* text) { gr_text_puts(&gr_default_text, x, y, text); }
