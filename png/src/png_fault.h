// What went wrong in a PNG reading, the first fault found, and the one line
// that tells it.
//
//     fault f;
//     f.set(failure::damaged, "bad adaptive filter value");
//     report("x.png", f);      // x.png is a damaged PNG: bad adaptive filter value
#pragma once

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

// The one line on standard error that says why the reading of name failed;
// nothing where it was stopped by the caller or by an exception.
void report(const char* name, const fault& f);

}  // namespace png_detail
