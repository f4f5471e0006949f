// img2vexa's option words read into the picture core's options.
//
// These are img2vexa's own table and checks (converters/img2vexa.cpp), the
// same words, values, order of checks and messages, held here because
// img2vexa keeps them inside its entry point, which the module cannot
// link.  The parity test (tests/parity.mjs) holds the two to the same
// result for every word it tries; the table belongs below both, in the
// converters' library, once img2vexa's file can give it up.
#pragma once

#include <string>

#include "picture.h"

// Reads words (as typed, each an option word of img2vexa's, or a
// parameter) into opt.  True when they are all read and there are no
// parameters; false with the first line that img2vexa prints for them
// (the line saying what is wrong, or its usage line) in *message.
bool core_read_img2vexa_words(const char* const* words, int count, picture_options* opt, std::string* message);
