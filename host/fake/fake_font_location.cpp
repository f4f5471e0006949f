/*
 * Hands out a settable font path; the pointer lasts until the next set.
 */
#include "host_font.h"

#include <string>

#include "fake_host.h"

namespace {
std::string path = "fake.hex";
}

void fake_font_set_default(const std::string& p) { path = p; }

const char* host_font_default() { return path.c_str(); }
