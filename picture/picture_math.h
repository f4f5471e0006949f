// Powers of linear light in fixed point, integers only: the same result on
// every host, where the C library's pow might differ in its last bits.
#pragma once

#include <cstdint>

// x^(num / den) for x from 0 to PICTURE_ONE (picture_srgb.h), rounded,
// within a unit or two of the exact power; num and den from 1 to 100000.
uint32_t picture_pow(uint32_t x, uint32_t num, uint32_t den);
