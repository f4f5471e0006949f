// Writing a whole file through the replace service (host_replace.h): the
// name leads to the old file until every byte of the new one is written.
#pragma once

#include <cstdint>

// Writes n bytes as the file's new contents.  1 when they are all there; 0
// with errno set otherwise, the old file (or none) as it was.
int16_t tool_replace_file(const char* name, const void* bytes, int32_t n);
