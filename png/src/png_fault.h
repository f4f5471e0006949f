// What went wrong in a PNG reading, the first fault found, and the result
// that tells the caller (a read_result, png_rows.h).
//
//     fault f;
//     f.set(failure::damaged, "bad adaptive filter value");
//     put_result(f, "x.png", &result);   // damaged, detail "bad adaptive filter value"
#pragma once

#include "png_rows.h"

namespace png_detail {

enum class failure {
    none, not_png, truncated, no_name, bad_checksum, damaged, read_error, no_memory,
    too_much_memory,  // an interlaced picture past READ_MAX_MEMORY
    stopped, thrown
};

struct fault {
    failure kind = failure::none;
    char text[160] = {};  // the damage, or the chunk of a bad checksum

    void set(failure k, const char* what = "");
};

// The fault as the result of the reading of name: its status, and the
// damage or the chunk.  An exception (thrown) is no result: it passes
// through to the caller.
void put_result(const fault& f, const char* name, read_result* result);

}  // namespace png_detail
