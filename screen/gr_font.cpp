// Glyph text: the font service's routines and the drawing of their glyphs.
#include "bios.h"
#include "gr.h"
#include "sjis.h"

int16_t gr_font_width = 0;
int16_t gr_font_height = 0;
uint32_t gr_double_reader = 0;
uint32_t gr_single_reader = 0;
uint8_t gr_glyph_buf[GR_GLYPH_BYTES];

const uint8_t gr_nibble_expand[16] = {
    0x00, 0xC0, 0x30, 0xF0, 0x0C, 0xCC, 0x3C, 0xFC, 0x03, 0xC3, 0x33, 0xF3, 0x0F, 0xCF, 0x3F, 0xFF,
};

namespace {

constexpr uint16_t FONT_SERVICE = 0x5000;
constexpr int16_t SINGLE_ROWS = GR_GLYPH_BYTES;       // one byte a row
constexpr int16_t DOUBLE_ROWS = GR_GLYPH_BYTES / 2;   // two bytes a row


}  // namespace

uint32_t gr_font_lookup(int16_t single, int16_t width, int16_t height)
{
    plat_regs r = {};
    r.ax = FONT_SERVICE;
    r.bx = single != 0 ? 0x0000 : 0x0100;
    r.dx = plat_word(static_cast<uint8_t>(width), static_cast<uint8_t>(height));
    r.bp = 0;
    plat_int15(&r);
    if (plat_hi(r.ax) != 0)
        return 0;
    return plat_far_of(r.es, r.bx);
}

int16_t gr_font_init(int16_t width, int16_t height)
{
    gr_font_width = width;
    gr_font_height = height;
    gr_double_reader = gr_font_lookup(0, static_cast<int16_t>(2 * width), height);
    gr_single_reader = gr_font_lookup(1, width, height);
    return gr_double_reader != 0 || gr_single_reader != 0 ? 1 : 0;
}

void gr_read_glyph(uint16_t code)
{
    const uint32_t reader = code < 0xFF ? gr_single_reader : gr_double_reader;
    if (reader == 0)
        return;
    const plat_far buf = plat_far_data(gr_glyph_buf, GR_GLYPH_BYTES);
    plat_regs r = {};
    r.cx = code;
    r.es = plat_far_seg(buf);
    r.si = plat_far_off(buf);
    r.ds = r.es;
    plat_far_call(reader, &r);
}

void gr_put_glyph(uint16_t x, int16_t y, uint16_t code)
{
    uint8_t* w = gr_window();
    auto offset = static_cast<uint16_t>(static_cast<uint16_t>(y) * GR_PITCH + (x >> 2));
    if (code < 0xFF) {
        for (int16_t r = 0; r < gr_font_height && r < SINGLE_ROWS; ++r) {
            const uint8_t g = gr_glyph_buf[r];
            w[offset] = gr_nibble_expand[g >> 4];
            w[static_cast<uint16_t>(offset + 1)] = gr_nibble_expand[g & 0x0F];
            offset = static_cast<uint16_t>(offset + GR_PITCH);
        }
        return;
    }
    for (int16_t r = 0; r < gr_font_height && r < DOUBLE_ROWS; ++r) {
        const uint8_t g0 = gr_glyph_buf[2 * r];
        const uint8_t g1 = gr_glyph_buf[2 * r + 1];
        w[offset] = gr_nibble_expand[g0 >> 4];
        w[static_cast<uint16_t>(offset + 1)] = gr_nibble_expand[g0 & 0x0F];
        w[static_cast<uint16_t>(offset + 2)] = gr_nibble_expand[g1 >> 4];
        w[static_cast<uint16_t>(offset + 3)] = gr_nibble_expand[g1 & 0x0F];
        offset = static_cast<uint16_t>(offset + GR_PITCH);
    }
}

void gr_putc(uint16_t x, int16_t y, uint16_t code)
{
    gr_read_glyph(code);
    gr_put_glyph(x, y, code);
}

void gr_puts(uint16_t x, int16_t y, const char* text)
{
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    while (*p != 0) {
        const uint8_t b = *p;
        if (plat_sjis_is_lead(b)) {
            if (p[1] == 0)
                return;   // a lead byte without its trail byte: the text ends here
            gr_putc(x, y, plat_word(b, p[1]));
            p += 2;
            x = static_cast<uint16_t>(x + 2 * gr_font_width);
        } else {
            gr_putc(x, y, b);
            p += 1;
            x = static_cast<uint16_t>(x + gr_font_width);
        }
    }
}
