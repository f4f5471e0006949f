// Helpers shared by the fuzz targets: a scratch file in memory, a capture
// of standard output and one text reader for the process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "dos_out.h"
#include "text_in.h"

// The scratch file lives in memory (memfd_create) and is reached by the
// name of its descriptor's link, so that a program's own file opening is
// fuzzed without the cost of a file system.
inline int scratch_fd()
{
    static const int fd = [] {
        const int f = memfd_create("vexa-fuzz", MFD_CLOEXEC);
        if (f < 0)
            std::abort();
        return f;
    }();
    return fd;
}

inline const std::string& scratch_path()
{
    static const std::string path = "/proc/self/fd/" + std::to_string(scratch_fd());
    return path;
}

// The bytes are written over the file's old ones and the file then cut to
// their length: emptying it first would give its pages back, for the next
// input to take afresh.
inline void write_scratch(const uint8_t* data, size_t n)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t w = pwrite(scratch_fd(), data + done, n - done, static_cast<off_t>(done));
        if (w <= 0)
            std::abort();
        done += static_cast<size_t>(w);
    }
    if (ftruncate(scratch_fd(), static_cast<off_t>(n)) != 0)
        std::abort();
}

// Empties the scratch file and puts its offset back at the start, as a
// fresh output: the path names the program's own descriptor, which a save
// writes where its offset stands and never truncates.
inline void clear_scratch()
{
    if (ftruncate(scratch_fd(), 0) != 0 || lseek(scratch_fd(), 0, SEEK_SET) != 0)
        std::abort();
}

inline std::string read_scratch()
{
    std::string bytes;
    char buf[4096];
    ssize_t r;
    while ((r = pread(scratch_fd(), buf, sizeof buf, static_cast<off_t>(bytes.size()))) > 0)
        bytes.append(buf, static_cast<size_t>(r));
    return bytes;
}

inline int32_t append_to_string(void* ctx, const uint8_t* bytes, int32_t n)
{
    static_cast<std::string*>(ctx)->append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    return n;
}

// The text reader (text_in.h) that the targets read every file through: its
// 128 KiB buffer is made once, where a reader of its own for each file
// would have the address sanitizer map that block afresh, page faults and
// all, for every input.  Each file is opened in it anew, so it carries
// nothing from one input to the next but the buffer's old bytes.
inline plat_text_in* text_reader()
{
    static plat_text_in reader = [] {
        plat_text_in r;
        plat_text_init(&r);
        return r;
    }();
    return &reader;
}

// Output of the program's streams collected into strings, not written out.
struct silent_streams {
    std::string out, err;
    silent_streams()
    {
        plat_set_sink(PLAT_STDOUT, append_to_string, &out);
        plat_set_sink(PLAT_STDERR, append_to_string, &err);
    }
    ~silent_streams()
    {
        plat_set_sink(PLAT_STDOUT, nullptr, nullptr);
        plat_set_sink(PLAT_STDERR, nullptr, nullptr);
    }
};

// A target's own code (a plain reference implementation, or the loops that
// check a result byte by byte) left out of the coverage that steers the
// fuzzer, as the references of tests/support are (CMakeLists.txt): only the
// code under test is traced, and tracing every comparison of the checking
// would cost more than the code it checks.  Never inlined: coverage is
// added after inlining, and a function inlined into a traced caller would
// be traced there.
#define FUZZ_UNTRACED __attribute__((no_sanitize("coverage"), noinline))

#define FUZZ_CHECK(cond)                                                          \
    do {                                                                          \
        if (!(cond)) {                                                            \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                         \
        }                                                                         \
    } while (0)
