// Glyph text on arbitrary text, font sizes and positions with a fake font
// service, against a model of where every glyph byte lands; nothing outside
// the 65,536-byte window or the 32-byte glyph buffer is ever touched.
#include <string>
#include <vector>

#include "fuzz_io.h"
#include "bios.h"
#include "gr.h"
#include "support/guarded_window.h"

namespace {

uint8_t glyph_byte(uint16_t code, int i) { return static_cast<uint8_t>(code * 31u + static_cast<unsigned>(i) * 17u); }

plat_far_table far;

// The glyph routine: fills the 32 bytes at ES:SI from the code in CX.
void fake_reader(void*, plat_regs* r)
{
    uint8_t* buf = plat_far_table_mem(&far, r->es, r->si, GR_GLYPH_BYTES);
    FUZZ_CHECK(buf != nullptr);
    for (int i = 0; i < GR_GLYPH_BYTES; ++i)
        buf[i] = glyph_byte(r->cx, i);
}

bool refuse_single = false, refuse_double = false;

void fake_font_service(void*, plat_regs* r)
{
    FUZZ_CHECK(r->ax == 0x5000 && r->bp == 0);
    bool single = r->bx == 0;
    if ((single && refuse_single) || (!single && refuse_double)) {
        r->ax = 0x0100;
        return;
    }
    plat_far addr = plat_far_table_code(&far, fake_reader, nullptr);
    r->ax = 0;
    r->es = plat_far_seg(addr);
    r->bx = plat_far_off(addr);
}

const uint8_t NIBBLE[16] = {0x00, 0xC0, 0x30, 0xF0, 0x0C, 0xCC, 0x3C, 0xFC,
                            0x03, 0xC3, 0x33, 0xF3, 0x0F, 0xCF, 0x3F, 0xFF};

bool lead(uint8_t b) { return (b >= 0x80 && b <= 0x9F) || b >= 0xE0; }

// Where the text's glyphs must land.  A code whose routine was refused
// draws whatever the glyph buffer still holds.
void model_puts(std::vector<uint8_t>& win, uint8_t* buf, uint16_t x, int16_t y, const std::string& text,
                int16_t width, int16_t height)
{
    for (std::size_t i = 0; i < text.size() && text[i] != '\0';) {
        auto b = static_cast<uint8_t>(text[i]);
        uint16_t code = b;
        int step = 1;
        if (lead(b)) {
            if (i + 1 >= text.size() || text[i + 1] == '\0')
                return;
            code = static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(text[i + 1]));
            step = 2;
        }
        bool single = code < 0xFF;
        bool found = single ? !refuse_single : !refuse_double;
        int max_rows = single ? 32 : 16;
        int rows = height < max_rows ? height : max_rows;
        uint16_t off = static_cast<uint16_t>(static_cast<uint16_t>(y) * 256u + (x >> 2));
        if (found) {
            for (int i = 0; i < GR_GLYPH_BYTES; ++i)
                buf[i] = glyph_byte(code, i);
        }
        {
            for (int r = 0; r < rows; ++r) {
                int per_row = single ? 1 : 2;
                for (int k = 0; k < per_row; ++k) {
                    uint8_t g = buf[r * per_row + k];
                    win[static_cast<uint16_t>(off + 2 * k)] = NIBBLE[g >> 4];
                    win[static_cast<uint16_t>(off + 2 * k + 1)] = NIBBLE[g & 15];
                }
                off = static_cast<uint16_t>(off + 256);
            }
        }
        x = static_cast<uint16_t>(x + (single ? width : 2 * width));
        i += static_cast<std::size_t>(step);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t n)
{
    if (n < 6)
        return 0;
    refuse_single = data[0] & 1;
    refuse_double = data[0] & 2;
    auto width = static_cast<int16_t>((data[0] >> 2) & 0x3F);
    auto height = static_cast<int16_t>(static_cast<int8_t>(data[1]));
    auto x = static_cast<uint16_t>(data[2] | data[3] << 8);
    auto y = static_cast<int16_t>(data[4] | data[5] << 8);
    std::string text(reinterpret_cast<const char*>(data + 6), n - 6);

    // One text instance for the whole run, as a program has: the glyph
    // buffer carries over from one input to the next.
    static guarded_window screen;
    static gr_screen target = {screen.window()};
    static gr_text t = [] {
        plat_far_table_init(&far);
        const gr_text_desc desc = {fake_font_service, nullptr, nullptr, nullptr, &far, &target};
        gr_text made;
        gr_text_init(&made, &desc);
        return made;
    }();
    std::vector<uint8_t> before(screen.window(), screen.window() + GR_WINDOW_BYTES);
    int16_t found = gr_text_font_init(&t, width, height);
    FUZZ_CHECK(found == ((refuse_single && refuse_double) ? 0 : 1));
    uint8_t buf[GR_GLYPH_BYTES];
    std::memcpy(buf, t.glyph_buf, sizeof buf);
    gr_text_puts(&t, x, y, text.c_str());
    FUZZ_CHECK(screen.guards_intact());
    model_puts(before, buf, x, y, text, width, height);
    FUZZ_CHECK(std::memcmp(buf, t.glyph_buf, sizeof buf) == 0);
    FUZZ_CHECK(std::memcmp(before.data(), screen.window(), GR_WINDOW_BYTES) == 0);
    return 0;
}
