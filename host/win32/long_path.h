// File names as the Windows host hands them to the system.  The programs
// hold a name in UTF-8; the host names every file, folder and screen to
// the system by a wide call, in UTF-16, with the name made into its full
// path (against the current folder, as Windows itself resolves a name:
// "." and "..", "/" for "\", trailing dots and blanks dropped) and marked
// with the \\?\ prefix, so that no call holds it to MAX_PATH (260)
// characters, on any Windows and whatever its long-path setting.  Only the
// host's Windows services use it.
//
//     const long_path p(name);
//     if (!p) ... errno says why;
//     HANDLE h = CreateFileW(p.get(), ...);
//
// What keeps its own form: a name already in the \\?\ or \\.\ form, and a
// device (NUL, CON, COM1: Windows gives their full path as \\.\NAME) or the
// console's CONIN$ and CONOUT$, which name no file in a folder.  A network
// path \\server\share\... becomes \\?\UNC\server\share\....
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <windows.h>

#include "win_errno.h"

namespace long_path_detail {

inline bool starts_with(const wchar_t* s, const wchar_t* start)
{
    return std::wcsncmp(s, start, std::wcslen(start)) == 0;
}

// name (UTF-8) in UTF-16, in a block of its own; null with errno set.
inline wchar_t* utf16(const char* name)
{
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0);
    if (n <= 0) {
        set_errno_from_last_error();
        return nullptr;
    }
    auto* w = static_cast<wchar_t*>(std::malloc(static_cast<std::size_t>(n) * sizeof(wchar_t)));
    if (w == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, w, n);
    return w;
}

// The full path of name, in a block of its own; null with errno set.
inline wchar_t* full_path(const wchar_t* name)
{
    DWORD size = MAX_PATH;
    for (;;) {
        auto* full = static_cast<wchar_t*>(std::malloc(size * sizeof(wchar_t)));
        if (full == nullptr) {
            errno = ENOMEM;
            return nullptr;
        }
        const DWORD n = GetFullPathNameW(name, size, full, nullptr);
        if (n > 0 && n < size)
            return full;
        std::free(full);
        if (n == 0) {
            set_errno_from_last_error();
            return nullptr;
        }
        size = n;   // the room it needs, its NUL included
    }
}

// prefix and then rest, in a block of its own; null with errno set.
inline wchar_t* joined(const wchar_t* prefix, const wchar_t* rest)
{
    const std::size_t n = std::wcslen(prefix);
    const std::size_t m = std::wcslen(rest);
    auto* out = static_cast<wchar_t*>(std::malloc((n + m + 1) * sizeof(wchar_t)));
    if (out == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    std::wmemcpy(out, prefix, n);
    std::wmemcpy(out + n, rest, m + 1);
    return out;
}

}  // namespace long_path_detail

// The name as the wide calls take it (above), in a block the caller frees
// with std::free; null with errno set: ENOENT for an empty name, EILSEQ
// for one that is not UTF-8, ENOMEM.
inline wchar_t* long_path_of(const char* name)
{
    using namespace long_path_detail;
    if (name[0] == '\0') {
        errno = ENOENT;
        return nullptr;
    }
    wchar_t* w = utf16(name);
    if (w == nullptr)
        return nullptr;
    if (starts_with(w, L"\\\\?\\") || starts_with(w, L"\\\\.\\") || _wcsicmp(w, L"CONIN$") == 0 ||
        _wcsicmp(w, L"CONOUT$") == 0)
        return w;
    wchar_t* full = full_path(w);
    std::free(w);
    if (full == nullptr || starts_with(full, L"\\\\.\\") || starts_with(full, L"\\\\?\\"))
        return full;
    // \\?\UNC\ stands in for the two backslashes of a network path;
    // \\?\ goes in front of any other.
    const bool network = starts_with(full, L"\\\\");
    wchar_t* path = network ? joined(L"\\\\?\\UNC\\", full + 2) : joined(L"\\\\?\\", full);
    std::free(full);
    return path;
}

// long_path_of for one scope: the block is freed at its end.
class long_path {
public:
    explicit long_path(const char* name) : path_(long_path_of(name)) {}
    ~long_path() { std::free(path_); }
    long_path(const long_path&) = delete;
    long_path& operator=(const long_path&) = delete;

    explicit operator bool() const { return path_ != nullptr; }
    wchar_t* get() const { return path_; }

private:
    wchar_t* path_;
};
