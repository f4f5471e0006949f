/*
 * Locates built programs and samples: an environment variable names the folder if set, else a
 * compile-time constant.
 */
#include "support/run.h"

#include <cstdlib>

std::string program_path(const std::string& name)
{
    const char* dir = std::getenv("VEXA_BIN_DIR");
    return std::string(dir != nullptr ? dir : VEXA_BUILT_BIN_DIR) + "/" + name + VEXA_EXE_SUFFIX;
}

std::string samples_dir()
{
    const char* dir = std::getenv("VEXA_SAMPLES");
    return dir != nullptr ? dir : VEXA_SOURCE_SAMPLES;
}
