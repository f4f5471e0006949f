// Reproducible random bytes for test images and screens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

inline std::string random_bytes(std::size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(gen() & 0xFF);
    return s;
}
