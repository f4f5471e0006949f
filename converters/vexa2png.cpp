// vexa2png: writes a vexa image as a 2-bit greyscale PNG, or with -indexed
// as a 2-bit palette PNG of the four levels' greys.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "converter_main.h"
#include "dos_out.h"
#include "png_bridge.h"
#include "tool_files.h"
#include "tool_main.h"
#include "tool_options.h"
#include "tool_report.h"
#include "vexa.h"
#include "vexa2png_sheet.h"

namespace {

constexpr const char* HELP_BEFORE =
    "vexa2png writes a vexa image as a PNG picture of 2 bits a pixel, in the\n"
    "greys of the four levels: 255 (level 0, white), 170, 85 and 0 (level 3).\n"
    "\n"
    "usage: vexa2png [options] vexa_file... png_file\n"
    "  vexa_file    the vexa image to read: 576 bytes are 48 x 48 pixels, 256\n"
    "               32 x 32, 384 64 x 24 (a longer file is read as its first\n"
    "               576); - is standard input; several with -sheet only\n"
    "  png_file     the PNG to write, replaced whole; - is standard output\n"
    "\n";

// -sheet's settings: the table's reader takes only the bridge's options,
// so these live here for the one run.
vexa2png_sheet_options sheet;
bool gap_given = false;

// The options, as --help lists them; -scale is checked first.
std::vector<tool_option> options(png_bridge_options* opt)
{
    return {
        tool_flag("r", &opt->reverse, "[-r]", "  -r           every level reversed\n"),
        tool_flag("indexed", &opt->indexed, "[-indexed]",
                  "  -indexed     a palette PNG of the four greys in place of a grey one\n"),
        tool_number("scale", 1, PNG_BRIDGE_MAX_SCALE, &opt->scale, "[-scale:N]",
                    "  -scale:N     every pixel an N x N block, N from 1 to " + std::to_string(PNG_BRIDGE_MAX_SCALE) +
                        " (default 1)\n")
            .checked_at(-1),
        tool_number("sheet", 1, VEXA2PNG_SHEET_MAX_COLUMNS, &sheet.columns, "[-sheet:COLUMNS]",
                    "  -sheet:COLUMNS  every vexa_file in one PNG, COLUMNS a row, in the order\n"
                    "               given, cells the size of the largest, apart by a gap\n"),
        tool_option{"gap", "a whole number from 0 to " + std::to_string(VEXA2PNG_SHEET_MAX_GAP) + ", as in -gap:4",
                    [](const char* value) {
                        gap_given = true;
                        return args_parse_number(value, 0, VEXA2PNG_SHEET_MAX_GAP, &sheet.gap) != 0;
                    },
                    "[-gap:N]",
                    "  -gap:N       with -sheet, N pixels of light grey (level 1) between the\n"
                    "               cells and around, 0 to " + std::to_string(VEXA2PNG_SHEET_MAX_GAP) +
                        " (default 4)\n"},
        tool_flag("labels", &sheet.labels, "[-labels]",
                  "  -labels      with -sheet, each file's name under its cell, in the glyphs\n"
                  "               of vexascreen text\n"),
    };
}

// The pictures that are plainly not a vexa image, by the first bytes of
// their file, and what to do with them.
struct signature {
    const char* bytes;
    std::size_t length;
    const char* kind;
    const char* hint;
};

constexpr signature PICTURES[] = {
    {"\x89PNG\r\n\x1A\n", 8, "PNG", "img2vexa reads it"},
    {"GIF87a", 6, "GIF", "img2vexa reads it"},
    {"GIF89a", 6, "GIF", "img2vexa reads it"},
};

// A JPEG: the start of image, then the first marker (0xC0 to 0xFE, such as
// 0xE0 for JFIF or 0xE1 for Exif), four bytes that a drawing's first
// sixteen pixels hardly ever make.
bool is_jpeg(const uint8_t* head, int32_t n)
{
    return n >= 4 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF && head[3] >= 0xC0 && head[3] != 0xFF;
}

// Whether the file whose first bytes were read into img begins with the
// signature of a PNG, a JPEG or a GIF: then one line says what it is.
bool plainly_another_picture(const vexa_image* img, const char* name)
{
    const int32_t n = img->size;
    const uint8_t* head = img->pixels;
    const char* kind = nullptr;
    const char* hint = nullptr;
    for (const signature& s : PICTURES) {
        if (n >= static_cast<int32_t>(s.length) && std::memcmp(head, s.bytes, s.length) == 0) {
            kind = s.kind;
            hint = s.hint;
        }
    }
    if (kind == nullptr && is_jpeg(head, n)) {
        kind = "JPEG";
        hint = "img2vexa reads it";
    }
    if (kind == nullptr)
        return false;
    plat_printf(PLAT_STDERR, "%s is a %s picture, not a vexa image: %s\n", name, kind, hint);
    return true;
}

// The byte counts of the vexa sizes, as a list: "576, 256 or 384".
std::string size_bytes()
{
    std::vector<std::string> counts;
    for (const vexa_size_row& row : vexa_size_table)
        counts.push_back(std::to_string(row.size));
    return tool_word_list(counts);
}

// tool_load_vexa has said why a file did not open or could not be read; a
// file that was read but is another kind of picture, or whose length is
// not an image's, is told here.
}  // namespace

bool vexa2png_load(vexa_image* img, const char* file)
{
    plat_result r;
    const bool loaded = tool_load_vexa(img, file, &r);
    const char* name = tool_file_label(file, true);
    const bool read = r.status == plat_status::ok || r.status == plat_status::wrong_length;
    if (read && plainly_another_picture(img, name))
        return false;
    if (loaded)
        return true;
    if (r.status == plat_status::wrong_length)
        plat_printf(PLAT_STDERR, "%s is %ld bytes; a vexa file is %s bytes (a longer one is read as its first %d)\n", name,
                    static_cast<long>(r.length), size_bytes().c_str(), VEXA_MAX_BYTES);
    return false;
}

namespace {

int convert(vexa_image* img, const png_bridge_options& opt, const char* in, const char* out)
{
    if (!vexa2png_load(img, in))
        return TOOL_FAILED;
    std::vector<uint8_t> png;
    std::string why;
    if (!png_bridge_encode(img, opt, &png, &why)) {
        tool_report(TOOL_CANNOT_MAKE_PNG, tool_file_label(in, true), why.c_str());
        return TOOL_FAILED;
    }
    return tool_write_file(out, png.data(), static_cast<int32_t>(png.size())) ? TOOL_DONE : TOOL_FAILED;
}

// One image, or with -sheet many; -gap and -labels only with -sheet.
int convert_all(vexa_image* img, const png_bridge_options& opt, const char* prog, std::span<const char* const> files)
{
    if (sheet.columns == 0 && (gap_given || sheet.labels)) {
        plat_printf(PLAT_STDERR, "%s: -gap and -labels go with -sheet\n", prog);
        return TOOL_USAGE;
    }
    if (sheet.columns == 0 && files.size() > 2) {
        plat_printf(PLAT_STDERR, "%s: several vexa files go with -sheet\n", prog);
        return TOOL_USAGE;
    }
    if (sheet.columns == 0)
        return convert(img, opt, files[0], files[1]);
    return vexa2png_sheet(opt, sheet, files.first(files.size() - 1), files.back());
}

}  // namespace

int main(int argc, char** argv)
{
    return converter_main(argc, argv,
                          {"vexa2png", "vexa_file... png_file", HELP_BEFORE, "", options, convert, convert_all});
}
