// Shared helpers for the image module's tests.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "vexa.h"
#include "support/random_bytes.h"

// A record that frees itself.
struct image_holder {
    image_holder() : img(vexa_new()) {}
    ~image_holder() { vexa_free(img); }
    image_holder(const image_holder&) = delete;
    image_holder& operator=(const image_holder&) = delete;
    vexa_image* operator->() const { return img; }
    vexa_image* img;
};

inline std::string pixel_bytes(const vexa_image* img)
{
    return std::string(reinterpret_cast<const char*>(img->pixels), static_cast<std::size_t>(img->size));
}

// Every level l replaced by 3 - l.
inline std::string reversed(std::string bytes)
{
    for (char& c : bytes)
        c = static_cast<char>(c ^ 0xFF);
    return bytes;
}
