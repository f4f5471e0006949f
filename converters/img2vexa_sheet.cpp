// img2vexa -sheet (img2vexa_sheet.h).
#include "img2vexa_sheet.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dos_out.h"
#include "host_file.h"
#include "img2vexa_options.h"
#include "picture_input.h"
#include "png_bridge.h"
#include "read_limits.h"
#include "tool_files.h"
#include "tool_main.h"
#include "tool_report.h"
#include "vexa.h"
#include "vexa_levels.h"

static_assert(IMG2VEXA_SHEET_MAX_SCALE == PNG_BRIDGE_MAX_SCALE, "a sheet's cells are read at png2vexa's scales");

namespace {

// A cell made, kept to be written: where it stands in the grid, and its
// pixel bytes in the cells' store.
struct cell_place {
    uint32_t row, column;
};

class sheet_cutter {
public:
    sheet_cutter(const picture_options& opt, int width, int height, bool keep_empty, const char* name)
        : opt_(opt), size_(*vexa_size_of(opt.width, opt.height)), cell_w_(static_cast<uint32_t>(width)),
          cell_h_(static_cast<uint32_t>(height)), scale_(width / opt.width), keep_empty_(keep_empty), name_(name)
    {
    }

    // The picture's size: false (after saying why, or with why_ set) when it
    // is no whole number of cells or its band and cells pass the bound.
    bool start(uint32_t width, uint32_t height)
    {
        if (width % cell_w_ != 0 || height % cell_h_ != 0) {
            plat_printf(PLAT_STDERR, "%s is %lu x %lu pixels: not a whole number of %lu x %lu cells\n", name_,
                        static_cast<unsigned long>(width), static_cast<unsigned long>(height),
                        static_cast<unsigned long>(cell_w_), static_cast<unsigned long>(cell_h_));
            return false;
        }
        width_ = width;
        rows_ = height / cell_h_;
        columns_ = width / cell_w_;
        const uint64_t band = static_cast<uint64_t>(width) * cell_h_ * 4 * sizeof(uint16_t);
        const uint64_t cells = static_cast<uint64_t>(rows_) * columns_ * (static_cast<uint64_t>(size_.size) + sizeof(cell_place));
        if (band + cells > READ_MAX_MEMORY) {
            why_ = read_failed(read_status::too_much_memory, name_);
            return false;
        }
        band_.assign(static_cast<std::size_t>(band / sizeof(uint16_t)), 0);
        return true;
    }

    // Pixels x to x + n - 1 of row y into the band; the band's cells made
    // once its last row is in.
    void pixels(uint32_t y, uint32_t x, uint32_t n, const uint16_t* rgba)
    {
        const uint32_t in_band = y % cell_h_;
        std::memcpy(&band_[(static_cast<std::size_t>(in_band) * width_ + x) * 4], rgba, 4 * sizeof(uint16_t) * n);
        if (in_band + 1 == cell_h_ && x + n == width_) {
            for (uint32_t c = 0; c < columns_ && !refused_; ++c)
                make(y / cell_h_, c);
        }
    }

    // Whether a cell could not be made (why_ says why).
    bool refused() const { return refused_; }
    const read_result& why() const { return why_; }

    // Writes the cells made as prefix-ROW-COL.vxa, in order, until one
    // cannot be written.
    bool write(const char* prefix) const
    {
        const int digits = static_cast<int>(std::to_string(std::max(rows_, columns_)).size());
        vexa_image* img = vexa_new();
        if (img == nullptr)
            return tool_out_of_memory(), false;
        img->size = size_.size;
        img->height = size_.height;
        img->width = size_.width;
        bool ok = true;
        for (std::size_t i = 0; i < places_.size() && ok; ++i) {
            std::memcpy(img->pixels, &store_[i * static_cast<std::size_t>(size_.size)], static_cast<std::size_t>(size_.size));
            const std::string file = std::string(prefix) + "-" + padded(places_[i].row + 1, digits) + "-" +
                                     padded(places_[i].column + 1, digits) + ".vxa";
            ok = tool_save_vexa(img, file.c_str());
        }
        vexa_free(img);
        return ok;
    }

private:
    static std::string padded(uint32_t n, int digits)
    {
        std::string s = std::to_string(n);
        return std::string(static_cast<std::size_t>(std::max(0, digits - static_cast<int>(s.size()))), '0') + s;
    }

    // The RGBA of pixel (x, y) of the cell in the band's column c.
    const uint16_t* at(uint32_t c, uint32_t x, uint32_t y) const
    {
        return &band_[(static_cast<std::size_t>(y) * width_ + c * cell_w_ + x) * 4];
    }

    // The cell as png2vexa reads it exactly at the scale, into img: false
    // when a pixel's grey is no level's or a block is not one level.
    bool exact(uint32_t c, vexa_image* img) const
    {
        // A picture of 8 bits or fewer a sample hands every sample as a
        // multiple of 257; the decoder then takes its greys at 8 bits.
        bool wide = false;
        for (uint32_t y = 0; y < cell_h_ && !wide; ++y) {
            const uint16_t* p = at(c, 0, y);
            for (uint32_t k = 0; k < 4 * cell_w_ && !wide; ++k)
                wide = p[k] % 257 != 0;
        }
        const uint32_t step = wide ? 85 * 257 : 85;  // the greys between levels
        const auto s = static_cast<uint32_t>(scale_);
        for (int y = 0; y < img->height; ++y) {
            for (int x = 0; x < img->width; ++x) {
                const auto x0 = static_cast<uint32_t>(x) * s, y0 = static_cast<uint32_t>(y) * s;
                const uint32_t grey = png_bridge_grey(at(c, x0, y0), wide);
                if (grey % step != 0)
                    return false;
                for (uint32_t dy = 0; dy < s; ++dy) {
                    for (uint32_t dx = 0; dx < s; ++dx) {
                        if (png_bridge_grey(at(c, x0 + dx, y0 + dy), wide) != grey)
                            return false;
                    }
                }
                const int level = 3 - static_cast<int>(grey / step);
                vexa_set_pixel(img, x, y, opt_.reverse ? 3 - level : level);
            }
        }
        return true;
    }

    // Cell (row, c) of the band, exactly or through the picture core, kept
    // unless it is empty.
    void make(uint32_t row, uint32_t c)
    {
        vexa_image img{};
        img.size = size_.size;
        img.height = size_.height;
        img.width = size_.width;
        if (!exact(c, &img)) {
            picture_run run(opt_, cell_w_, cell_h_, false);
            for (uint32_t y = 0; y < cell_h_; ++y)
                run.pixels(y, 0, cell_w_, at(c, 0, y));
            if (run.finish(&img) != picture_status::done) {
                cell_name_ = std::string(name_) + " cell " + std::to_string(row + 1) + "-" + std::to_string(c + 1);
                why_ = read_failed(read_status::too_many_colours, cell_name_.c_str());
                refused_ = true;
                return;
            }
        }
        const auto bytes = static_cast<std::size_t>(size_.size);
        if (!keep_empty_ && std::all_of(img.pixels, img.pixels + bytes, [](uint8_t b) { return b == 0; }))
            return;
        store_.insert(store_.end(), img.pixels, img.pixels + bytes);
        places_.push_back({row, c});
    }

    const picture_options opt_;
    const vexa_size_row size_;
    const uint32_t cell_w_, cell_h_;
    const int scale_;
    const bool keep_empty_;
    const char* name_;
    uint32_t width_ = 0, rows_ = 0, columns_ = 0;
    std::vector<uint16_t> band_;       // a cell's height of rows, R, G, B, A each
    std::vector<uint8_t> store_;       // the pixel bytes of the cells kept
    std::vector<cell_place> places_;   // where each stands
    bool refused_ = false;
    read_result why_;
    std::string cell_name_;  // the refused cell, which why_ names
};

}  // namespace

int img2vexa_sheet(const picture_options& opt, int width, int height, bool keep_empty, const char* path,
                   const char* name, const char* prefix)
{
    const int fd = tool_open_read(path);  // a refusal is said there
    if (fd < 0)
        return TOOL_FAILED;
    const auto source = [fd](uint8_t* buf, int32_t n) { return host_read(fd, buf, n); };
    sheet_cutter cutter(opt, width, height, keep_empty, name);
    picture_rows rows;
    rows.on_size = [&](uint32_t w, uint32_t h, bool) { return cutter.start(w, h) ? 1 : 0; };
    rows.on_pixels = [&](uint32_t y, uint32_t x, uint32_t n, const uint16_t* rgba) { cutter.pixels(y, x, n, rgba); };
    read_result r;
    const bool read = picture_read(source, name, rows, &r);
    tool_close(fd);
    if (!read || cutter.refused()) {
        // The cutter's own refusal where it made one (a stopped reading
        // says nothing of its own), else the reader's.
        tool_report(cutter.why().status != read_status::ok ? cutter.why() : r);
        return TOOL_FAILED;
    }
    return cutter.write(prefix) ? TOOL_DONE : TOOL_FAILED;
}
