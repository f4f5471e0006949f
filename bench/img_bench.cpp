// The pictures of the img2vexa bench and its quality measure.
//
//   img_bench make KIND W H FILE   a generated picture, PNG or JPEG by FILE's
//                                  ending: photo (a photo-like field of smooth
//                                  colour, edges and grain), gradient (grey,
//                                  left to right), radial, lineart (black
//                                  lines on white), flat:G (grey G, 0..255)
//   img_bench quality SOURCE RESULT  for a square SOURCE (a PNG whose side is
//                                  a multiple of 48) and RESULT (a 48 x 48
//                                  vexa file, or a PNG of the four greys):
//                                  the mean difference between RESULT and the
//                                  area mean of SOURCE, both blurred by the
//                                  same 3 x 3 box (edges repeated), in linear
//                                  light and in grey values (0..1 of white);
//                                  and the mean light and grey of each
//                                  ("light L grey G result-light RL
//                                  result-grey RG")
//
// The measure uses doubles and the C library's pow: it is the bench's
// judge, not part of any result.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include <png.h>

#include "png_bridge.h"

namespace {

double light_of(double grey) { return grey <= 0.04045 ? grey / 12.92 : std::pow((grey + 0.055) / 1.055, 2.4); }
double grey_of(double light) { return light <= 0.0031308 ? light * 12.92 : 1.055 * std::pow(light, 1 / 2.4) - 0.055; }

uint32_t hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// R, G, B (0..255) of pixel (x, y) of a picture of the kind.
void pixel(const std::string& kind, int x, int y, int w, int h, uint8_t* rgb)
{
    const double u = double(x) / w, v = double(y) / h;
    double r = 0, g = 0, b = 0;
    if (kind == "photo") {
        // Sky, hills, a sun, a few objects with hard edges, and grain.
        r = 0.55 + 0.35 * std::sin(3.1 * u + 1.3 * v) * std::cos(2.2 * v);
        g = 0.50 + 0.30 * std::sin(2.3 * u - 0.7) * std::cos(3.7 * v + 0.4);
        b = 0.45 + 0.40 * std::cos(1.7 * u + 2.9 * v);
        const double hill = 0.6 + 0.08 * std::sin(9 * u) + 0.05 * std::sin(23 * u + 1);
        if (v > hill) {
            r *= 0.45, g *= 0.75, b *= 0.35;
        }
        const double du = u - 0.7, dv = v - 0.25;
        if (du * du + dv * dv < 0.006)
            r = g = 0.97, b = 0.8;
        if (u > 0.15 && u < 0.32 && v > 0.45 && v < 0.8)
            r = 0.2 + 0.5 * v, g = 0.12, b = 0.1;
        if (std::fabs(u - 0.5 - 0.1 * v) < 0.004)
            r = g = b = 0.05;
        const double grain = (hash(uint32_t(y) * 65599u + uint32_t(x)) % 1000) / 1000.0 - 0.5;
        r += 0.08 * grain, g += 0.08 * grain, b += 0.08 * grain;
    } else if (kind == "gradient") {
        r = g = b = u;
    } else if (kind == "radial") {
        r = g = b = std::sqrt((u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5)) / 0.7071;
    } else if (kind == "lineart") {
        r = g = b = 1;
        const int step = w / 12;
        const bool grid = x % step < w / 320 + 1 || y % step < h / 320 + 1;
        const double cx = u - 0.5, cy = v - 0.5, rr = std::sqrt(cx * cx + cy * cy);
        const bool ring = std::fabs(rr - 0.3) < 0.006 || std::fabs(rr - 0.18) < 0.003;
        const bool diagonal = std::fabs(u - v) < 0.004;
        if (grid || ring || diagonal)
            r = g = b = 0;
    } else if (kind.compare(0, 5, "flat:") == 0) {
        r = g = b = std::atoi(kind.c_str() + 5) / 255.0;
    } else {
        std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
        std::exit(1);
    }
    const double c[3] = {r, g, b};
    for (int k = 0; k < 3; ++k)
        rgb[k] = static_cast<uint8_t>(std::lround(std::fmin(1, std::fmax(0, c[k])) * 255));
}

bool ends_with(const std::string& s, const char* end)
{
    const std::size_t n = std::strlen(end);
    return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

int make(const std::string& kind, int w, int h, const std::string& file)
{
    std::vector<uint8_t> rows(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            pixel(kind, x, y, w, h, &rows[(static_cast<std::size_t>(y) * w + x) * 3]);
    }
    if (ends_with(file, ".jpg")) {
        FILE* f = std::fopen(file.c_str(), "wb");
        jpeg_compress_struct c;
        jpeg_error_mgr err;
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        jpeg_stdio_dest(&c, f);
        c.image_width = static_cast<JDIMENSION>(w);
        c.image_height = static_cast<JDIMENSION>(h);
        c.input_components = 3;
        c.in_color_space = JCS_RGB;
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 90, TRUE);
        if (std::getenv("PROGRESSIVE") != nullptr)
            jpeg_simple_progression(&c);
        jpeg_start_compress(&c, TRUE);
        while (c.next_scanline < c.image_height) {
            JSAMPROW p = &rows[static_cast<std::size_t>(c.next_scanline) * static_cast<std::size_t>(w) * 3];
            jpeg_write_scanlines(&c, &p, 1);
        }
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        return std::fclose(f) == 0 ? 0 : 1;
    }
    // An 8-bit RGB PNG through libpng's simplified writer.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, file.c_str(), 0, rows.data(), 0, nullptr) ? 0 : 1;
}

// A picture's greys (stored values, 0..1) by the bridge's row reader.
bool read_png_greys(const std::string& file, std::vector<double>* grey, uint32_t* w, uint32_t* h)
{
    FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr)
        return false;
    png_bridge_rows rows;
    rows.on_size = [&](uint32_t width, uint32_t height) {
        *w = width, *h = height;
        grey->assign(std::size_t(width) * height, 0);
        return true;
    };
    rows.on_row = [&](uint32_t y, const uint16_t* rgba) {
        for (uint32_t x = 0; x < *w; ++x) {
            const double r = rgba[4 * x] / 65535.0, g = rgba[4 * x + 1] / 65535.0, b = rgba[4 * x + 2] / 65535.0;
            (*grey)[std::size_t(y) * *w + x] = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        }
    };
    const bool ok = png_bridge_read_rows(
        [&](uint8_t* buf, int32_t n) { return static_cast<int32_t>(std::fread(buf, 1, static_cast<std::size_t>(n), f)); },
        file.c_str(), rows, nullptr);
    std::fclose(f);
    return ok;
}

std::vector<double> blur(const std::vector<double>& a, int n)
{
    std::vector<double> out(a.size());
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            double s = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int xx = std::min(n - 1, std::max(0, x + dx)), yy = std::min(n - 1, std::max(0, y + dy));
                    s += a[static_cast<std::size_t>(yy * n + xx)];
                }
            }
            out[static_cast<std::size_t>(y * n + x)] = s / 9;
        }
    }
    return out;
}

double mean_difference(const std::vector<double>& a, const std::vector<double>& b, int n)
{
    const std::vector<double> ba = blur(a, n), bb = blur(b, n);
    double s = 0;
    for (std::size_t i = 0; i < ba.size(); ++i)
        s += std::fabs(ba[i] - bb[i]);
    return s / ba.size();
}

double mean(const std::vector<double>& a)
{
    double s = 0;
    for (double v : a)
        s += v;
    return s / a.size();
}

int quality(const std::string& source, const std::string& result)
{
    constexpr int N = 48;
    std::vector<double> grey;
    uint32_t w = 0, h = 0;
    if (!read_png_greys(source, &grey, &w, &h) || w != h || w % N != 0) {
        std::fprintf(stderr, "%s: not a square PNG of a multiple of 48\n", source.c_str());
        return 1;
    }
    // The area mean in linear light of each 48th of the picture.
    const uint32_t k = w / N;
    std::vector<double> want(N * N, 0);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x)
            want[(y / k) * N + x / k] += light_of(grey[std::size_t(y) * w + x]);
    }
    for (double& v : want)
        v /= double(k) * k;

    // The result's levels.
    static const double LEVEL_GREY[4] = {1.0, 170 / 255.0, 85 / 255.0, 0.0};
    std::vector<double> got_grey(N * N);
    if (ends_with(result, ".png")) {
        std::vector<double> g;
        uint32_t rw = 0, rh = 0;
        if (!read_png_greys(result, &g, &rw, &rh) || rw != N || rh != N) {
            std::fprintf(stderr, "%s: not a 48 x 48 PNG\n", result.c_str());
            return 1;
        }
        for (std::size_t i = 0; i < g.size(); ++i) {
            int best = 0;
            for (int l = 1; l < 4; ++l) {
                if (std::fabs(g[i] - LEVEL_GREY[l]) < std::fabs(g[i] - LEVEL_GREY[best]))
                    best = l;
            }
            got_grey[i] = LEVEL_GREY[best];
        }
    } else {
        FILE* f = std::fopen(result.c_str(), "rb");
        uint8_t bytes[576];
        if (f == nullptr || std::fread(bytes, 1, 576, f) != 576) {
            std::fprintf(stderr, "%s: not a 48 x 48 vexa file\n", result.c_str());
            return 1;
        }
        std::fclose(f);
        for (int i = 0; i < N * N; ++i)
            got_grey[static_cast<std::size_t>(i)] = LEVEL_GREY[(bytes[i / 4] >> (2 * (i % 4))) & 3];
    }
    std::vector<double> got_light(got_grey.size()), want_grey(want.size());
    for (std::size_t i = 0; i < got_grey.size(); ++i) {
        got_light[i] = light_of(got_grey[i]);
        want_grey[i] = grey_of(want[i]);
    }
    std::printf("linear %.5f grey %.5f light %.5f result-light %.5f grey-of-light %.5f result-grey %.5f\n",
                mean_difference(want, got_light, N), mean_difference(want_grey, got_grey, N), mean(want),
                mean(got_light), mean(want_grey), mean(got_grey));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::strcmp(argv[1], "make") == 0)
        return make(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
    if (argc == 4 && std::strcmp(argv[1], "quality") == 0)
        return quality(argv[2], argv[3]);
    std::fprintf(stderr, "usage: img_bench make KIND W H FILE | quality SOURCE RESULT\n");
    return 1;
}
