// JPEG files made by the tests themselves: with libjpeg (grey, colour or
// CMYK, baseline or progressive, on any scan script its encoder takes), and
// decoded back at a reduction the way img2vexa asks for it; and written
// byte by byte, for sizes and scan scripts that libjpeg's encoder refuses.
#pragma once

#include <cstdint>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>

struct jpeg_recipe {
    int width = 48;
    int height = 48;
    int components = 3;  // 1 grey, 3 RGB, 4 CMYK (written inverted, as Adobe's)
    int quality = 95;
    bool progressive = false;
    // The scans in order (progressive when any has a band other than 0-63);
    // empty: libjpeg's own script.
    std::vector<jpeg_scan_info> scans;
    // APP1 segments' payloads, written after libjpeg's own markers.
    std::vector<std::string> app1;
    // The samples of pixel (x, y), as many as the components.
    std::function<std::vector<uint8_t>(int x, int y)> samples;
};

std::string make_jpeg(const jpeg_recipe& recipe);

// The JPEG decoded by libjpeg at 1/reduction as 8-bit RGB, rows after rows
// (the decoder's own sizes in *width and *height); empty when it fails.
std::vector<uint8_t> jpeg_rgb(const std::string& jpeg, int reduction, int* width, int* height);

// A grey script of exactly n scans (1 <= n <= 694) that libjpeg's encoder
// takes: a DC scan, then the 63 AC coefficients, each in a band of its own
// once n passes 63, refined in turn down to their last bit.
std::vector<jpeg_scan_info> grey_scans(int n);

// --- written byte by byte -------------------------------------------------

// One scan: the frame's components it covers (0-based), the band Ss..Se and
// the bit positions Ah, Al.
struct raw_scan {
    std::vector<int> components;
    int ss = 0, se = 63, ah = 0, al = 0;
};

// A JPEG whose every coefficient is 0 (a flat mid-grey), as small as its
// entropy-coded data can be: one bit or two a block, an end-of-band run
// over a whole AC scan.
struct raw_jpeg {
    uint32_t width = 16;
    uint32_t height = 16;
    // Each component's sampling factors (h, v): as many as the components.
    std::vector<std::pair<int, int>> sampling = {{1, 1}};
    bool progressive = false;
    // The scans; empty: one scan of every component, 0-63.
    std::vector<raw_scan> scans;
    // A restart marker after every restart_interval MCUs (0: none).
    uint16_t restart_interval = 0;
    bool end = true;  // EOI after the last scan
};

std::string make_raw_jpeg(const raw_jpeg& recipe);

// The scans that libjpeg's decoder takes at most for one component: a DC
// scan, then each AC coefficient first at Al = 13 and refined 13 times
// (883 scans).
std::vector<raw_scan> most_scans_of(int component);
