// Paths as the replace service builds them, the same on every host: a path
// is a NUL-terminated string in a buffer of HOST_PATH_ROOM bytes.
//
// host_path_join puts two pieces one after the other into such a buffer;
// it neither looks at the file system nor puts a separator between them.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

constexpr std::size_t HOST_PATH_ROOM = 4096;  // a path, its NUL included

// first and then second into out (HOST_PATH_ROOM bytes); false, with errno
// ENAMETOOLONG, when they do not fit.  first may lie at the start of out.
// (An empty view may have no data at all, which the copies may not be
// given.)
inline bool host_path_join(char* out, std::string_view first, std::string_view second)
{
    if (first.size() + second.size() >= HOST_PATH_ROOM) {
        errno = ENAMETOOLONG;
        return false;
    }
    if (!first.empty())
        std::memmove(out, first.data(), first.size());
    if (!second.empty())
        std::memcpy(out + first.size(), second.data(), second.size());
    out[first.size() + second.size()] = '\0';
    return true;
}
