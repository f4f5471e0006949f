/*
 * Answers font requests made through registers by handing out the far address of a glyph-reading
 * routine, which the caller then calls for each character. A request passes its size checks, loads
 * the font if that has not been tried, and registers the routine with the instance as its user
 * pointer. The routines convert the code to Unicode, look the glyph up and copy its rows into a
 * buffer found through the same far table. The load state is shared by all requests to an
 * instance, so one outcome holds until the font is discarded.
 */
#include "font_service.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dos_out.h"
#include "hex_font.h"
#include "host_file.h"
#include "host_font.h"
#include "sjis.h"

namespace {

constexpr int ROWS = 16;
constexpr int GLYPH_BYTES = PLAT_HEX_GLYPH_BYTES;
constexpr int32_t MAX_FILE_BYTES = 64 << 20;   // a full hex font of every plane is under 20 MB

// Refusals: a request that is not AX = 5000h, and a font the service does
// not hold (a size it lacks, or a font file it could not read).
constexpr uint8_t NOT_SUPPORTED = 0x86;
constexpr uint8_t NO_FONT = 0x01;

enum { UNTRIED, LOADED, FAILED };

// Reads the whole file; null (with the reason in errno) when it cannot.
char* read_whole(const char* path, int32_t* size, bool* not_regular)
{
    const int fd = host_open_read_regular(path);
    *not_regular = fd == HOST_NOT_REGULAR;
    if (fd < 0)
        return nullptr;
    const int32_t len = host_file_length(fd);
    if (len < 0 || len > MAX_FILE_BYTES) {
        host_close(fd);
        // Set after the close, which could itself change errno.
        errno = len < 0 ? EINVAL : EFBIG;
        return nullptr;
    }
    // The extra byte keeps an empty file from asking malloc for 0 bytes, where a null result would
    // not have to mean that memory ran out. No terminator is written; the parser goes by the size.
    char* text = static_cast<char*>(std::malloc(static_cast<size_t>(len) + 1));
    if (text == nullptr) {
        host_close(fd);
        errno = ENOMEM;
        return nullptr;
    }
    const int32_t got = host_read(fd, text, len);
    const int saved = errno;
    host_close(fd);
    if (got != len) {
        std::free(text);
        // A short read sets no errno of its own, so it is reported as EIO.
        errno = got < 0 ? saved : EIO;
        return nullptr;
    }
    *size = len;
    return text;
}

plat_hex_font* parse_font(const char* path)
{
    int32_t size = 0;
    bool not_regular = false;
    char* text = read_whole(path, &size, &not_regular);
    if (text == nullptr && not_regular) {
        plat_printf(PLAT_STDERR, "font %s is not a regular file\n", path);
        return nullptr;
    }
    if (text == nullptr) {
        plat_printf(PLAT_STDERR, "cannot read font %s: %s\n", path, std::strerror(errno));
        return nullptr;
    }
    int32_t bad_line = 0;
    plat_hex_font* f = plat_hex_font_parse(text, size, &bad_line);
    // The parser copies the rows into its own entries, so the text can go before the result is
    // looked at.
    std::free(text);
    if (f == nullptr && bad_line > 0)
        plat_printf(PLAT_STDERR, "font %s: line %ld is not a glyph line\n", path, static_cast<long>(bad_line));
    else if (f == nullptr && bad_line == 0)
        plat_printf(PLAT_STDERR, "font %s holds no glyphs\n", path);
    else if (f == nullptr)
        plat_printf(PLAT_STDERR, "cannot read font %s: %s\n", path, std::strerror(ENOMEM));
    return f;
}

// Tries the file once and remembers a failure as well, so later requests neither read it again nor
// repeat the message.
bool load(plat_font* f)
{
    if (f->load_state == UNTRIED) {
        f->loaded = parse_font(plat_font_file(f));
        f->load_state = f->loaded != nullptr ? LOADED : FAILED;
    }
    return f->load_state == LOADED;
}

// The glyph of a code's character and its width, or 0 when the font has none.
int glyph_of(const plat_font* f, uint16_t code, const uint8_t** bits)
{
    // A routine's far address stays registered after plat_font_discard, so it can be called with
    // no font loaded; the result is then a blank glyph.
    return f->loaded != nullptr ? plat_hex_font_glyph(f->loaded, plat_sjis_to_unicode(code), bits) : 0;
}

// The glyph-reading routines: CX = the code, ES:SI = the buffer.  They change
// only AX (0 when the font had the glyph, 1 for a blank) and the buffer.
void read_single(void* user, plat_regs* r)
{
    auto* f = static_cast<plat_font*>(user);
    // The buffer must lie wholly within one registered data block; otherwise AX is 1 and nothing
    // is written.
    uint8_t* buf = plat_far_table_mem(f->desc.far, r->es, r->si, ROWS);
    if (buf == nullptr) {
        r->ax = 1;
        return;
    }
    const uint8_t* bits = nullptr;
    // Codes above FFh are not looked up here, so a double-byte code gives a blank even if its
    // glyph is 8 dots wide.
    const int width = r->cx <= 0xFF ? glyph_of(f, r->cx, &bits) : 0;
    if (width == 8)
        std::memcpy(buf, bits, ROWS);
    else
        std::memset(buf, 0, ROWS);
    r->ax = width == 8 ? 0 : 1;
}

void read_double(void* user, plat_regs* r)
{
    auto* f = static_cast<plat_font*>(user);
    uint8_t* buf = plat_far_table_mem(f->desc.far, r->es, r->si, GLYPH_BYTES);
    if (buf == nullptr) {
        r->ax = 1;
        return;
    }
    const uint8_t* bits = nullptr;
    const int width = glyph_of(f, r->cx, &bits);
    if (width == 16) {
        std::memcpy(buf, bits, GLYPH_BYTES);
    } else if (width == 8) {
        for (int row = 0; row < ROWS; ++row) {
            // Shifts the 8 dots right by four to centre them in 16: a row of 3Ch becomes 03h, C0h.
            buf[2 * row] = static_cast<uint8_t>(bits[row] >> 4);
            buf[2 * row + 1] = static_cast<uint8_t>(bits[row] << 4);
        }
    } else {
        std::memset(buf, 0, GLYPH_BYTES);
    }
    r->ax = width != 0 ? 0 : 1;
}

// Puts the reason in AH and leaves AL alone: AX = 1234h refused with 86h comes back as 8634h.
void refuse(plat_regs* r, uint8_t why)
{
    r->ax = plat_word(why, plat_lo(r->ax));
    r->flags |= PLAT_FLAG_CARRY;
}

plat_font* machine_font()
{
    // Made on the first call and kept at one address from then on, as the far table holds that
    // address as the routines' user pointer.
    static plat_font f = [] {
        plat_font made;
        const plat_font_desc desc = {nullptr, &plat_far_machine};
        plat_font_init(&made, &desc);
        return made;
    }();
    return &f;
}

}  // namespace

// Overwrites the loaded pointer without freeing it, so an instance that holds a font must go
// through plat_font_discard first. The path text and the far table are not copied and must outlive
// the instance.
void plat_font_init(plat_font* f, const plat_font_desc* desc)
{
    f->desc = *desc;
    f->load_state = UNTRIED;
    f->loaded = nullptr;
    f->told_no_converter = false;
    f->path_buf[0] = '\0';
}

const char* plat_font_file(plat_font* f)
{
    const char* path = f->desc.path;
    if (path == nullptr) {
        const char* env = std::getenv("VEXA_FONT");
        path = env != nullptr && env[0] != '\0' ? env : host_font_default();
    }
    std::strncpy(f->path_buf, path, sizeof f->path_buf - 1);
    // strncpy leaves no terminator when the path fills the buffer; a longer path is cut to 4095
    // bytes.
    f->path_buf[sizeof f->path_buf - 1] = '\0';
    return f->path_buf;
}

void plat_font_request(plat_font* f, plat_regs* r)
{
    if (r->ax != 0x5000) {
        refuse(r, NOT_SUPPORTED);
        return;
    }
    const uint8_t kind = plat_hi(r->bx);
    const uint8_t width = plat_hi(r->dx);
    const uint8_t height = plat_lo(r->dx);
    // Kind and width must agree: BH = 0 with DH = 16 is refused although each value is valid by
    // itself.
    const bool single = kind == 0 && width == 8;
    const bool dbl = kind == 1 && width == 16;
    if (plat_lo(r->bx) != 0 || height != ROWS || !(single || dbl)) {
        refuse(r, NO_FONT);
        return;
    }
    if (!load(f)) {
        refuse(r, NO_FONT);
        return;
    }
    // Only double-byte requests need the converter; single-byte ones go on without it. The message
    // goes out once per instance, and plat_font_discard does not reset that.
    if (dbl && !plat_sjis_double_ready()) {
        if (!f->told_no_converter)
            plat_puts(PLAT_STDERR, "no Shift JIS (CP932) converter: double-byte glyphs are not available\n");
        f->told_no_converter = true;
        refuse(r, NO_FONT);
        return;
    }
    // The table finds an earlier registration of the same routine and instance, so an instance
    // takes at most two slots however often it is asked.
    const plat_far routine = plat_far_table_code(f->desc.far, single ? read_single : read_double, f);
    if (routine == 0) {
        refuse(r, NO_FONT);
        return;
    }
    r->es = plat_far_seg(routine);
    r->bx = plat_far_off(routine);
    r->ax = plat_word(0, plat_lo(r->ax));
    r->flags &= static_cast<uint16_t>(~PLAT_FLAG_CARRY);
}

// Also clears a remembered failure. Addresses already handed out stay registered and give blanks
// until a request loads the font again.
void plat_font_discard(plat_font* f)
{
    plat_hex_font_free(f->loaded);
    f->loaded = nullptr;
    f->load_state = UNTRIED;
}

void plat_font_service(plat_regs* r) { plat_font_request(machine_font(), r); }
void plat_font_unload() { plat_font_discard(machine_font()); }

void plat_int15(plat_regs* r) { plat_font_service(r); }
