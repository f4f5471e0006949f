// The img2vexa inputs and runs of the comparison with the Linux programs
// (compare_img_inputs.cpp): writes the pictures into dir and one line of
// cases a run, as compare_inputs.cpp does for the other converters.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

// Every random input comes from base_seed and a fixed number of its own.
void img2vexa_inputs(const std::string& dir, std::ostream& cases, uint32_t base_seed);
