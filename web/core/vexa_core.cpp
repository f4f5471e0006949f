// The studio's core (vexa_core.h): each call the work of one program over
// the project's own code, its output and its messages captured in memory.
#include "vexa_core.h"

#include <algorithm>
#include <array>
#include <optional>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core_capture.h"
#include "core_import.h"
#include "picture_input.h"
#include "dos_out.h"
#include "fake_host.h"
#include "gr.h"
#include "img2vexa_palette.h"
#include "png_bridge.h"
#include "read_result.h"
#include "tool_options.h"
#include "tool_report.h"
#include "vexa.h"
#include "vexa_levels.h"
#include "vexa_screen.h"

namespace {

// What the last call made.
struct last_result {
    // vc_out gives a pointer straight into this vector, so the pointer holds only until the next
    // call that resets or refills it.
    std::vector<uint8_t> out;
    std::string message;
    // These stay 0 unless the call sets them: scale is set by vc_open for a picture and by
    // vc_from_png, via by vc_open alone.
    int width = 0, height = 0, scale = 0, via = 0;
};
// One result shared by the whole module. A call that goes through begin() replaces it, so a caller
// must copy the bytes and the message out before making the next one.
last_result last;

// A new call: nothing made yet, nothing said.
void begin()
{
    last = last_result{};
    core_capture_begin();
}

// The call refused its input: the message is what was said on standard
// error, or given.
int refuse(const std::string& given = {})
{
    // Output already made is dropped, so a refused call leaves vc_out_size at 0. The 0 returned is
    // the failure value of the calls below, which lets them end with "return refuse(...)".
    last.out.clear();
    last.message = given.empty() ? core_capture_error_line() : given;
    return 0;
}

void put_image(const vexa_image& img)
{
    // Copies only the bytes that img.size counts. Scale and via are left alone: a caller that
    // reports them sets them itself.
    last.out.assign(img.pixels, img.pixels + img.size);
    last.width = img.width;
    last.height = img.height;
}

// The file of the given bytes, as a program would read it, for as long as
// the object lives: the in-memory host's file of that name.
class held_file {
public:
    held_file(const char* name, const uint8_t* bytes, int n) : name_(name)
    {
        fake_file_put(name_, std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n)));
    }
    ~held_file() { fake_file_remove(name_); }
    // Copies are ruled out because the first of two objects to go would remove the file the other
    // still stands for.
    held_file(const held_file&) = delete;
    held_file& operator=(const held_file&) = delete;

private:
    // An own copy of the name, so the destructor removes the same file whatever has become of the
    // caller's string.
    std::string name_;
};

// The name a call without one gives the bytes it reads.
constexpr const char* VXA_NAME = "picture.vxa";

// Loads vexa image bytes as vexadump loads a file: 576, 256 or 384 bytes, a
// longer one as its first 576.  False with the line that says why in r.
bool load_vxa(vexa_image* img, const uint8_t* bytes, int n, const char* name, plat_result* r)
{
    // The file exists only during the load and is gone when this returns, so img and r must hold
    // all that is needed afterwards.
    const held_file file(name, bytes, n);
    return vexa_load_result(img, name, r) != 0;
}

// The vexa image of the bytes (reversed where asked), or false after the
// refusal as the loader words it (plat_result_text).
bool load_vxa_or_refuse(vexa_image* img, const uint8_t* bytes, int n, bool reverse = false)
{
    plat_result r;
    if (load_vxa(img, bytes, n, VXA_NAME, &r)) {
        if (reverse)
            vexa_set_reverse(img);
        return true;
    }
    // The refusal is worded from the result and handed to refuse() directly, so it does not depend
    // on what was printed to standard error.
    char line[400];
    plat_result_text(r, line, sizeof line);
    refuse(line);
    return false;
}

bool ends_in_txt(const char* name)
{
    const std::size_t len = std::strlen(name);
    if (len < 4)
        return false;
    const char* ext = name + len - 4;
    // Setting bit 0x20 folds ASCII upper case to lower: 'T' (0x54) becomes 't' (0x74), so ".TXT"
    // and ".Txt" match too. A name that is just ".txt" has length 4 and also counts.
    return ext[0] == '.' && (ext[1] | 0x20) == 't' && (ext[2] | 0x20) == 'x' && (ext[3] | 0x20) == 't';
}

// png2vexa at one scale: true with the image, false after its line.
bool from_png_at(const uint8_t* bytes, int n, const char* name, int scale, bool reverse, bool quantise,
                 vexa_image* img)
{
    png_bridge_options opt;
    opt.scale = scale;
    opt.reverse = reverse;
    opt.quantise = quantise;
    read_result r;
    if (png_bridge_decode(bytes, static_cast<std::size_t>(n), name, opt, img, &r))
        return true;
    core_capture_say(r);
    return false;
}

// png2vexa with scale 0 the smallest exact one: the scale, or 0 after the
// line that png2vexa prints at the default scale, 1.
int from_png(const uint8_t* bytes, int n, const char* name, int scale, bool reverse, bool quantise, vexa_image* img)
{
    // A given scale is tried once. On failure the line stays in the capture, where the caller's
    // refuse() finds it.
    if (scale != 0)
        return from_png_at(bytes, n, name, scale, reverse, quantise, img) ? scale : 0;
    // Scales are tried from 1 upwards and the first that decodes wins, which is what makes the
    // result the smallest one.
    for (int s = 1; s <= PNG_BRIDGE_MAX_SCALE; ++s) {
        // Each try starts with an empty capture, so the line read after scale 1 is that try's
        // alone.
        core_capture_begin();
        if (from_png_at(bytes, n, name, s, reverse, quantise, img))
            return s;
        // Saved now because the next try clears the capture. vc_from_png hands this line on when
        // no scale fits.
        if (s == 1)
            last.message = core_capture_error_line();
    }
    return 0;
}

// A call's work, a lack of memory (anywhere in it) a refusal with the
// programs' line.
template <typename Work>
auto guarded(Work work) -> decltype(work())
{
    try {
        // Only a lack of memory is caught here. The empty value returned for it is 0 for both int
        // and uintptr_t, the same value as any other refusal.
        return work();
    } catch (const std::bad_alloc&) {
        refuse("out of memory");
        return {};
    }
}

// A handle is the pointer itself as an integer, so it must come from vc_decode and not have been
// freed yet.
core_picture* as_picture(uintptr_t handle) { return reinterpret_cast<core_picture*>(handle); }

}  // namespace

extern "C" {

const char* vc_version() { return VEXA_VERSION; }

int vc_size_count() { return VEXA_SIZE_ROWS; }
// A row outside the table gives 0 here and in the two calls below, so a caller need not check the
// index first.
int vc_size_width(int row) { return row >= 0 && row < VEXA_SIZE_ROWS ? vexa_size_table[row].width : 0; }
int vc_size_height(int row) { return row >= 0 && row < VEXA_SIZE_ROWS ? vexa_size_table[row].height : 0; }
int vc_size_bytes(int row) { return row >= 0 && row < VEXA_SIZE_ROWS ? vexa_size_table[row].size : 0; }

const uint8_t* vc_out() { return last.out.data(); }
int vc_out_size() { return static_cast<int>(last.out.size()); }
const char* vc_message() { return last.message.c_str(); }
int vc_width() { return last.width; }
int vc_height() { return last.height; }
int vc_scale() { return last.scale; }
int vc_via() { return last.via; }

int vc_open(const uint8_t* bytes, int n, const char* name)
{
    // The content is looked at before the name: a PNG or JPEG called "x.txt" still opens as a
    // picture. Then come the .txt ending, the exact size of a screen, and last the vexa image
    // loader, whose refusal is the one reported for bytes that are none of these.
    return guarded([&]() -> int {
        begin();
        vexa_image img{};
        // n is tested before the cast: a negative n turned into size_t would be huge, and the
        // minimum would then be PICTURE_HEAD bytes that are not there.
        const std::optional<picture_format> picture =
            n > 0 ? picture_format_of(bytes, std::min(static_cast<std::size_t>(n), PICTURE_HEAD)) : std::nullopt;
        if (picture) {  // a PNG exact in the four greys, or any picture by img2vexa's way
            if (*picture == picture_format::png) {
                // Scale 0 asks for the smallest exact scale. A PNG that fits none is not refused
                // here but falls through to the import below.
                const int scale = from_png(bytes, n, name, 0, false, false, &img);
                if (scale != 0) {
                    put_image(img);
                    last.scale = scale;
                    last.via = VC_VIA_PNG;
                    return VC_PICTURE;
                }
            }
            // The failed PNG tries may have left a line both in the capture and in last.message.
            // Both are emptied, so that only the import's own words can be reported.
            core_capture_begin();
            last.message.clear();
            if (!core_import_bytes(bytes, n, name, &img))
                return refuse();
            put_image(img);
            last.scale = 1;
            last.via = VC_VIA_IMPORT;
            return VC_PICTURE;
        }
        if (ends_in_txt(name)) {
            // Held to the end of this block, because the text loader reads the bytes by name.
            const held_file file(name, bytes, n);
            plat_result r;
            if (!vexa_load_text_result(&img, name, &r))
                return refuse(tool_result_text(r));
            put_image(img);
            last.scale = 1;
            last.via = VC_VIA_TEXT;
            return VC_PICTURE;
        }
        // A screen is known by its length alone. This has to come before the vexa loader, which
        // takes a longer file as its first 576 bytes and could make a picture of a screen. The
        // bytes go out unchanged, and width, height, scale and via stay 0.
        if (n == GR_WINDOW_BYTES) {
            last.out.assign(bytes, bytes + n);
            return VC_SCREEN;
        }
        plat_result r;
        if (!load_vxa(&img, bytes, n, name, &r))
            return refuse(tool_result_text(r));
        put_image(img);
        last.scale = 1;
        last.via = VC_VIA_VXA;
        return VC_PICTURE;
    });
}

int vc_to_text(const uint8_t* vxa, int n, int reverse)
{
    return guarded([&]() -> int {
        begin();
        vexa_image img{};
        if (!load_vxa_or_refuse(&img, vxa, n, reverse != 0))
            return 0;
        // The text is printed to standard output, which begin() emptied, so the capture read next
        // holds this picture and nothing else.
        vexa_print_text(&img);
        last.out = core_capture_output();
        last.width = img.width;
        last.height = img.height;
        return 1;
    });
}

int vc_from_text(const uint8_t* bytes, int n, const char* name)
{
    return guarded([&]() -> int {
        begin();
        vexa_image img{};
        const held_file file(name, bytes, n);
        plat_result r;
        if (!vexa_load_text_result(&img, name, &r))
            return refuse(tool_result_text(r));
        put_image(img);
        return 1;
    });
}

int vc_to_png(const uint8_t* vxa, int n, int scale, int indexed, int reverse)
{
    return guarded([&]() -> int {
        begin();
        vexa_image img{};
        // The image is loaded without reversing: the flag goes to the encoder in opt, so it is
        // applied in one place only.
        if (!load_vxa_or_refuse(&img, vxa, n))
            return 0;
        png_bridge_options opt;
        opt.scale = scale;
        opt.indexed = indexed != 0;
        opt.reverse = reverse != 0;
        // Tested after the load, so when both the image and the scale are bad it is the image's
        // refusal that is reported.
        if (scale < 1 || scale > PNG_BRIDGE_MAX_SCALE)
            return refuse("vexa2png: -scale takes a whole number from 1 to 8, as in -scale:1");
        std::string why;
        // The encoder writes straight into last.out; if it fails, refuse() clears whatever it had
        // put there.
        if (!png_bridge_encode(&img, opt, &last.out, &why))
            return refuse("cannot make the PNG of " + std::string(VXA_NAME) + ": " + why);
        last.width = img.width;
        last.height = img.height;
        return 1;
    });
}

int vc_from_png(const uint8_t* bytes, int n, const char* name, int scale, int reverse, int quantise)
{
    return guarded([&]() -> int {
        begin();
        // Unlike vc_to_png, 0 is allowed here and means the smallest exact scale.
        if (scale < 0 || scale > PNG_BRIDGE_MAX_SCALE)
            return refuse("png2vexa: -scale takes a whole number from 1 to 8, as in -scale:1");
        vexa_image img{};
        const int used = from_png(bytes, n, name, scale, reverse != 0, quantise != 0, &img);
        // With scale 0 the capture holds the line of the last scale tried, so the one saved from
        // scale 1 is passed. With a fixed scale the empty string makes refuse() take the captured
        // line.
        if (used == 0)
            return refuse(scale == 0 ? last.message : std::string());
        put_image(img);
        // The scale really used, which tells a caller who passed 0 which one was found.
        last.scale = used;
        return 1;
    });
}

void vc_screen_clear(uint8_t* screen, int level)
{
    begin();
    gr_screen target{screen};
    // Only the two low bits count, so the level stays within the four greys: 5 clears to level 1.
    gr_screen_clear(&target, static_cast<uint8_t>(level & 3));
}

int vc_screen_show(uint8_t* screen, const uint8_t* vxa, int n, int x, int y, int reverse)
{
    begin();
    vexa_image img{};
    if (!load_vxa_or_refuse(&img, vxa, n, reverse != 0))
        return 0;
    // vexashow's coordinates: 0 to 65535, as 16-bit words (tool_coord).
    const gr_window_scope on(screen);
    // Going through uint16_t keeps the low 16 bits and then reads them as signed: 65535 arrives as
    // -1 and 40000 as -25536. The window scope above must outlive this call, since the drawing
    // goes to the screen it names.
    vexa_draw(&img, static_cast<int16_t>(static_cast<uint16_t>(x)), static_cast<int16_t>(static_cast<uint16_t>(y)));
    return 1;
}

int vc_screen_png(const uint8_t* screen, int scale, int tall)
{
    return guarded([&]() -> int {
        begin();
        if (scale < 1 || scale > PNG_BRIDGE_MAX_SCALE)
            return refuse("png: -scale takes a whole number from 1 to 8, as in -scale:1");
        int width = 0, height = 0;
        // Width and height are filled in by this call and are the PNG's dimensions below; width
        // also serves as the length of a row in bytes, at one byte a pixel.
        const std::vector<uint8_t> pixels = vexa_screen_greys(screen, GR_PITCH, scale, tall != 0, &width, &height);
        std::string why;
        if (!png_bridge_encode_grey(pixels.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                    static_cast<std::size_t>(width), 8, &last.out, &why))
            return refuse("cannot write the PNG: " + why);
        last.width = width;
        last.height = height;
        return 1;
    });
}

int vc_screen_grab(const uint8_t* screen, int x, int y, int width, int height, int reverse)
{
    return guarded([&]() -> int {
        begin();
        // Only a width and height that stand together in the size table are accepted; any other
        // pair gives null and is refused before the screen is read.
        const vexa_size_row* size = vexa_size_of(width, height);
        if (size == nullptr)
            return refuse("grab: give a column, a row, a size (" + tool_word_list(tool_size_words()) + ") and a file name");
        vexa_image img{};
        // The coordinates are cut to 16 bits in the same way as in vc_screen_show, so a grab at
        // given numbers lines up with a draw at them.
        vexa_screen_grab(screen, static_cast<int16_t>(static_cast<uint16_t>(x)),
                         static_cast<int16_t>(static_cast<uint16_t>(y)), size, reverse != 0, &img);
        put_image(img);
        return 1;
    });
}

int vc_levels_of(const uint8_t* vxa, int n)
{
    return guarded([&]() -> int {
        begin();
        vexa_image img{};
        if (!load_vxa_or_refuse(&img, vxa, n))
            return 0;
        // One byte a pixel, row after row without padding: in an image 32 wide, the pixel at x 3,
        // y 2 is byte 2 * 32 + 3 = 67. vc_vxa_of reads the same layout.
        last.out.resize(static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height));
        for (int y = 0; y < img.height; ++y) {
            for (int x = 0; x < img.width; ++x)
                last.out[static_cast<std::size_t>(y * img.width + x)] = static_cast<uint8_t>(vexa_pixel(&img, x, y));
        }
        last.width = img.width;
        last.height = img.height;
        return 1;
    });
}

int vc_vxa_of(const uint8_t* levels, int width, int height)
{
    return guarded([&]() -> int {
        begin();
        const vexa_size_row* size = vexa_size_of(width, height);
        if (size == nullptr)
            return refuse(std::to_string(width) + "x" + std::to_string(height) + " is no vexa image's size (" +
                          tool_word_list(tool_size_words()) + ")");
        vexa_image img{};
        // The size and dimensions must be filled in by hand as no loader runs here: the loops and
        // put_image depend on them.
        img.size = size->size;
        img.width = size->width;
        img.height = size->height;
        for (int y = 0; y < img.height; ++y) {
            // The levels must hold width * height bytes. Bits above the low two are ignored, so a
            // byte of 6 is stored as level 2.
            for (int x = 0; x < img.width; ++x)
                vexa_set_pixel(&img, x, y, levels[y * img.width + x] & 3);
        }
        put_image(img);
        return 1;
    });
}

int vc_palette(const uint8_t* bytes, int n, const char* name)
{
    begin();
    std::array<uint32_t, 4> map{};
    std::string why;
    // A zero or negative n gives an empty text, which then goes to the parser like any other.
    const std::string text(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n > 0 ? n : 0));
    // The length is tested first, so an oversized text is never parsed and leaves why empty. That
    // emptiness is how the message below tells the two refusals apart.
    if (text.size() > IMG2VEXA_PALETTE_MAX_BYTES || !img2vexa_parse_palette(text, name, &map, &why))
        return refuse(std::string("img2vexa: ") +
                      (why.empty() ? std::string(name) + " is larger than 64 KiB: not a palette of four colours" : why));
    // Twelve bytes come out, red, green and blue for each of the four colours in map order:
    // 0x112233 gives 0x11, 0x22, 0x33.
    for (uint32_t rgb : map) {
        last.out.push_back(static_cast<uint8_t>(rgb >> 16));
        last.out.push_back(static_cast<uint8_t>(rgb >> 8));
        last.out.push_back(static_cast<uint8_t>(rgb));
    }
    return 1;
}

uintptr_t vc_decode(const uint8_t* bytes, int n, const char* name)
{
    return guarded([&]() -> uintptr_t {
        begin();
        // The picture belongs to the caller from here on and lives across calls until
        // vc_picture_free; begin() does not touch it.
        core_picture* p = core_decode(bytes, n, name);
        if (p == nullptr) {
            refuse();
            return 0;
        }
        last.width = static_cast<int>(core_picture_width(p));
        last.height = static_cast<int>(core_picture_height(p));
        return reinterpret_cast<uintptr_t>(p);
    });
}

int vc_picture_width(uintptr_t picture) { return static_cast<int>(core_picture_width(as_picture(picture))); }
int vc_picture_height(uintptr_t picture) { return static_cast<int>(core_picture_height(as_picture(picture))); }
const char* vc_picture_format(uintptr_t picture) { return picture_format_name(core_picture_format(as_picture(picture))); }
int vc_picture_decodes(uintptr_t picture) { return core_picture_decodes(as_picture(picture)); }
// Handed over as a double because the count can outgrow an int; whole numbers are exact in it up
// to 2 to the power 53.
double vc_picture_pixels_read(uintptr_t picture)
{
    return static_cast<double>(core_picture_pixels_read(as_picture(picture)));
}
// The handle must not be used again after this. A handle of 0 is harmless, as deleting a null
// pointer does nothing.
void vc_picture_free(uintptr_t picture) { core_picture_free(as_picture(picture)); }

// The bytes must not be negative or beyond 64 bits, since the conversion is undefined there; a
// fraction is cut off. A picture already kept is not dropped at once: the bound is looked at while
// rows are decoded.
void vc_set_kept_most(double bytes) { core_set_kept_most(static_cast<uint64_t>(bytes)); }
void vc_set_light_most(double bytes) { core_set_light_most(static_cast<uint64_t>(bytes)); }

// The words come packed one after another, each ended by a zero byte: "-fill", 0, "-size:32x32", 0
// with a count of 2. The count must match, as nothing else marks the end.
int vc_import(uintptr_t picture, const char* words, int count)
{
    return guarded([&]() -> int {
        begin();
        std::vector<const char*> list;
        for (int i = 0; i < count; ++i) {
            // The list points into the caller's buffer and copies nothing, so the buffer must stay
            // unchanged until the import returns.
            list.push_back(words);
            // Steps over the word and its zero byte: after "-fill" that is 5 + 1 = 6 bytes.
            words += std::strlen(words) + 1;
        }
        vexa_image img{};
        // The import may decode the picture again or add to its kept sums, so the handle's
        // counters can change even though the handle stays the same.
        if (!core_import(as_picture(picture), list.data(), count, &img))
            return refuse();
        put_image(img);
        return 1;
    });
}

}  // extern "C"
