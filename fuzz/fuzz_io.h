// Helpers shared by the fuzz targets: a scratch file per process and a
// capture of standard output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "dos_out.h"

inline const std::string& scratch_path()
{
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/vexa-fuzz-" + std::to_string(getpid());
    }();
    return path;
}

inline void write_scratch(const uint8_t* data, size_t n)
{
    FILE* f = std::fopen(scratch_path().c_str(), "wb");
    if (f == nullptr)
        std::abort();
    if (n > 0 && std::fwrite(data, 1, n, f) != n)
        std::abort();
    std::fclose(f);
}

inline int32_t append_to_string(void* ctx, const uint8_t* bytes, int32_t n)
{
    static_cast<std::string*>(ctx)->append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    return n;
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

#define FUZZ_CHECK(cond)                                                          \
    do {                                                                          \
        if (!(cond)) {                                                            \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                         \
        }                                                                         \
    } while (0)
