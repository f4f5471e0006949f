// From linear light to the four levels.
//
// The levels stand for the LCD's greys of vexa_levels.h (level 0 white 255,
// 1 170, 2 85, 3 black 0), whose linear light picture_level_light gives.
// The error diffusion and the ordered matrix work in linear light, so that
// the mean light of a dithered area is the mean light of the picture there:
// a flat grey comes out at its own density as the eye mixes the screen's
// pixels.  `none` takes the level whose grey is nearest the pixel's grey
// (halfway: the darker), as png2vexa -quantise does.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

enum class picture_dither { fs, atkinson, ordered, none };

// The linear light of each level's grey.
const std::array<uint32_t, 4>& picture_level_light();

// Dithers the width x height values of linear light (row after row) into
// levels 0 to 3.  x0 and y0 place the block in the target, where the ordered
// matrix is anchored.
//   fs        Floyd-Steinberg, rows alternately left to right and right to
//             left (serpentine): 7/16 ahead, 3/16, 5/16 and 1/16 below;
//   atkinson  1/8 of the error to each of the two pixels ahead, the three
//             below and the one two rows below, rows left to right (the
//             other quarter is dropped, which keeps flat areas clean);
//   ordered   an 8 x 8 Bayer matrix between the two levels around the value;
//   none      the nearest level.
// Error pushed beyond the block is dropped.
std::vector<uint8_t> picture_dither_levels(const std::vector<uint32_t>& light, int width, int height, int x0, int y0,
                                           picture_dither how);

// The 8 x 8 Bayer matrix: every number 0..63 once, each next one as far as
// it can be from the ones before.
extern const uint8_t PICTURE_BAYER[8][8];
