// vexa2png -sheet (vexa2png_sheet.h).
#include "vexa2png_sheet.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dos_out.h"
#include "gr.h"
#include "read_limits.h"
#include "screen_text.h"
#include "sjis.h"
#include "tool_files.h"
#include "tool_main.h"
#include "tool_report.h"
#include "vexa_levels.h"

namespace {

constexpr int GAP_LEVEL = 1;
constexpr uint32_t LABEL_HEIGHT = 16;   // the glyphs' rows
constexpr uint32_t LABEL_DOTS = 8;      // a single-byte code's width; a double-byte code is two bytes
// A window row holds GR_PITCH * 4 pixels: a label is drawn a piece of at
// most this many bytes at a time, so that no piece runs past its row.
constexpr std::size_t LABEL_PIECE = GR_PITCH * 4 / LABEL_DOTS;

// The levels of a sheet, 2 bits a pixel in PNG's order (the leftmost pixel
// in the top bits).
class level_rows {
public:
    level_rows(uint32_t width, uint32_t height, int fill)
        : stride_((static_cast<std::size_t>(width) + 3) / 4),
          rows_(stride_ * height, static_cast<uint8_t>(0x55 * fill))
    {
    }
    void set(uint32_t x, uint32_t y, int level)
    {
        uint8_t& b = rows_[y * stride_ + x / 4];
        const int shift = 6 - 2 * static_cast<int>(x % 4);
        b = static_cast<uint8_t>((b & ~(3 << shift)) | (level << shift));
    }
    // The rows as a grey PNG's samples want them: 3 white .. 0 black.
    void to_grey()
    {
        for (uint8_t& b : rows_)
            b = static_cast<uint8_t>(~b);
    }
    const uint8_t* data() const { return rows_.data(); }
    std::size_t stride() const { return stride_; }

private:
    std::size_t stride_;
    std::vector<uint8_t> rows_;
};

// A file's base name: what follows its last / or \.
const char* base_name(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\')
            base = p + 1;
    }
    return base;
}

// A label's glyphs as levels, LABEL_HEIGHT rows of its width, row by row.
std::vector<uint8_t> label_levels(const char* prepared, std::vector<uint8_t>* window)
{
    const std::size_t n = std::strlen(prepared);
    const std::size_t width = n * LABEL_DOTS;
    std::vector<uint8_t> levels(width * LABEL_HEIGHT, 0);
    for (std::size_t at = 0; at < n;) {
        // A piece that ends on a whole character.
        std::size_t end = at;
        while (end < n && end - at + (plat_sjis_is_lead(static_cast<uint8_t>(prepared[end])) ? 2 : 1) <= LABEL_PIECE)
            end += plat_sjis_is_lead(static_cast<uint8_t>(prepared[end])) ? 2 : 1;
        const std::string piece(prepared + at, prepared + end);
        std::fill(window->begin(), window->begin() + GR_PITCH * LABEL_HEIGHT, 0);
        screen_text_draw(window->data(), 0, 0, piece.c_str());
        for (uint32_t y = 0; y < LABEL_HEIGHT; ++y) {
            for (std::size_t x = 0; x < piece.size() * LABEL_DOTS; ++x) {
                const uint8_t b = (*window)[y * GR_PITCH + x / 4];
                levels[y * width + at * LABEL_DOTS + x] = static_cast<uint8_t>((b >> (2 * (x % 4))) & 3);
            }
        }
        at = end;
    }
    return levels;
}

}  // namespace

int vexa2png_sheet(const png_bridge_options& opt, const vexa2png_sheet_options& sheet,
                   std::span<const char* const> inputs, const char* out)
{
    std::vector<vexa_image> images(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!vexa2png_load(&images[i], inputs[i]))
            return TOOL_FAILED;
    }
    // The labels' glyphs, the font loaded at the first.
    std::vector<std::vector<uint8_t>> labels(sheet.labels ? inputs.size() : 0);
    std::vector<uint32_t> label_width(labels.size(), 0);
    if (sheet.labels) {
        std::vector<uint8_t> window(GR_WINDOW_BYTES, 0);
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            char* prepared = screen_text_prepare(base_name(inputs[i]), SCREEN_TEXT_UTF8);
            if (prepared == nullptr) {
                plat_printf(PLAT_STDERR, "cannot label %s\n", tool_file_label(inputs[i], true));
                return TOOL_FAILED;
            }
            label_width[i] = static_cast<uint32_t>(std::strlen(prepared) * LABEL_DOTS);
            labels[i] = label_levels(prepared, &window);
            std::free(prepared);
        }
    }

    // The grid.
    const auto scale = static_cast<uint32_t>(opt.scale);
    const auto gap = static_cast<uint64_t>(sheet.gap);
    uint32_t cell_w = 0, cell_h = 0;
    for (const vexa_image& img : images) {
        cell_w = std::max(cell_w, static_cast<uint32_t>(img.width) * scale);
        cell_h = std::max(cell_h, static_cast<uint32_t>(img.height) * scale);
    }
    uint32_t column_w = cell_w;
    for (uint32_t w : label_width)
        column_w = std::max(column_w, w);
    const uint32_t band = cell_h + (sheet.labels ? LABEL_HEIGHT : 0);
    const auto columns = std::min(static_cast<std::size_t>(sheet.columns), images.size());
    const std::size_t rows = (images.size() + columns - 1) / columns;
    const uint64_t width = gap + columns * (column_w + gap);
    const uint64_t height = gap + rows * (band + gap);
    const char* name = tool_file_label(out, false);
    if (width * height > READ_MAX_PIXELS) {
        plat_printf(PLAT_STDERR, "%s would be %s x %s pixels, more than %s\n", name, std::to_string(width).c_str(),
                    std::to_string(height).c_str(), std::to_string(READ_MAX_PIXELS).c_str());
        return TOOL_FAILED;
    }

    level_rows sheet_rows(static_cast<uint32_t>(width), static_cast<uint32_t>(height), GAP_LEVEL);
    // The cells of the last row that no image takes are white, which
    // img2vexa -sheet passes over as empty.
    for (std::size_t i = images.size(); i < rows * columns; ++i) {
        const auto x0 = static_cast<uint32_t>(gap + (i % columns) * (column_w + gap));
        const auto y0 = static_cast<uint32_t>(gap + (i / columns) * (band + gap));
        for (uint32_t y = 0; y < band; ++y) {
            for (uint32_t x = 0; x < column_w; ++x)
                sheet_rows.set(x0 + x, y0 + y, 0);
        }
    }
    for (std::size_t i = 0; i < images.size(); ++i) {
        const auto x0 = static_cast<uint32_t>(gap + (i % columns) * (column_w + gap));
        const auto y0 = static_cast<uint32_t>(gap + (i / columns) * (band + gap));
        const vexa_image& img = images[i];
        for (uint32_t y = 0; y < static_cast<uint32_t>(img.height) * scale; ++y) {
            for (uint32_t x = 0; x < static_cast<uint32_t>(img.width) * scale; ++x) {
                const int level = vexa_pixel(&img, static_cast<int>(x / scale), static_cast<int>(y / scale));
                sheet_rows.set(x0 + x, y0 + y, opt.reverse ? 3 - level : level);
            }
        }
        if (!sheet.labels)
            continue;
        for (uint32_t y = 0; y < LABEL_HEIGHT; ++y) {
            for (uint32_t x = 0; x < label_width[i]; ++x)
                sheet_rows.set(x0 + x, y0 + cell_h + y, labels[i][y * label_width[i] + x]);
        }
    }

    // At most READ_MAX_PIXELS at 2 bits: the PNG stays far below 2 GiB.
    std::vector<uint8_t> png;
    std::string why;
    bool made = false;
    if (opt.indexed) {
        made = png_bridge_encode_indexed(sheet_rows.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                         sheet_rows.stride(), &png, &why);
    } else {
        sheet_rows.to_grey();
        made = png_bridge_encode_grey(sheet_rows.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                      sheet_rows.stride(), 2, &png, &why);
    }
    if (!made) {
        tool_report(TOOL_CANNOT_MAKE_PNG, name, why.c_str());
        return TOOL_FAILED;
    }
    return tool_write_file(out, png.data(), static_cast<int32_t>(png.size())) ? TOOL_DONE : TOOL_FAILED;
}
