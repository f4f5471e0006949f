// JPEG files made by the tests themselves with libjpeg: grey, colour or
// CMYK, baseline or progressive, and decoded back at a reduction the way
// img2vexa asks for it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct jpeg_recipe {
    int width = 48;
    int height = 48;
    int components = 3;  // 1 grey, 3 RGB, 4 CMYK (written inverted, as Adobe's)
    int quality = 95;
    bool progressive = false;
    // The samples of pixel (x, y), as many as the components.
    std::function<std::vector<uint8_t>(int x, int y)> samples;
};

std::string make_jpeg(const jpeg_recipe& recipe);

// The JPEG decoded by libjpeg at 1/reduction as 8-bit RGB, rows after rows
// (the decoder's own sizes in *width and *height); empty when it fails.
std::vector<uint8_t> jpeg_rgb(const std::string& jpeg, int reduction, int* width, int* height);
