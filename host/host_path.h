// Paths as the host's services build them, the same on every host: a path
// is a NUL-terminated string in a buffer of HOST_PATH_ROOM bytes.
//
// host_path_join puts two pieces one after the other into such a buffer;
// it neither looks at the file system nor puts a separator between them.
// host_make_parent_folders walks a path's folders, from the first on, and
// hands each to the host's own call that makes a folder (the screen's
// folders are made so, host_window_create).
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

// Makes every missing folder on the way to the file at path, a path in the
// host's own form (its characters and separator): the folders that end
// before each separator from first on, in turn, each handed to make_folder,
// which makes it or finds a folder there (true) or sets errno (false).
// What lies before first (a root, a drive) is not made; a null first makes
// nothing.  path is cut short at each separator for the call and put back;
// false, with errno as make_folder left it, at the first folder it could
// not make, and the folders after it are not tried.
template <typename Char, typename MakeFolder>
bool host_make_parent_folders(Char* path, Char* first, Char separator, MakeFolder make_folder)
{
    for (Char* p = first; p != nullptr && *p != Char(0); ++p) {
        if (*p != separator)
            continue;
        *p = Char(0);
        const bool made = make_folder(static_cast<const Char*>(path));
        *p = separator;
        if (!made)
            return false;
    }
    return true;
}
