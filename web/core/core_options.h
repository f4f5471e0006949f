// img2vexa's option words read into the picture core's options.
//
// The words are img2vexa's own: its table and the checks after it
// (converters/img2vexa_options.h), which the program reads its command
// line through too, so that the module takes what img2vexa takes and says
// img2vexa's first line for what it refuses.  The parity test
// (tests/parity.mjs) holds the two to the same result for every word it
// tries.
#pragma once

#include <string>

#include "picture.h"

// Reads words (as typed, each an option word of img2vexa's, or a
// parameter) into opt.  True when they are all read and there are no
// parameters; false with the first line that img2vexa prints for them
// (the line saying what is wrong, or its usage line) in *message.
bool core_read_img2vexa_words(const char* const* words, int count, picture_options* opt, std::string* message);
