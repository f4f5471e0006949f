// Tone of the resampled picture, in linear light (0 to PICTURE_ONE), before
// it is dithered.
#pragma once

#include <cstdint>
#include <vector>

// Stretches the darkest to the lightest value over 0 to PICTURE_ONE, leaving
// out the outermost 0.5 % of the values at each end (n * 5 / 1000 of the n
// values, rounded down); values beyond are clamped.  A picture whose two
// ends meet is left as it is.
void picture_normalise(std::vector<uint32_t>* light);

// Each value (of 0 to 1) raised to 1 / g, with g = gamma_milli / 1000
// (from 0.2 to 5): above 1 lightens.
void picture_gamma(std::vector<uint32_t>* light, int gamma_milli);
