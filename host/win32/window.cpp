// The screen window as a file mapped with CreateFileMapping and
// MapViewOfFile: every process's view of one file is the same memory.
#include "host_window.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <windows.h>

#include "win_errno.h"

namespace {

constexpr size_t PATH_ROOM = 4096;

inline bool is_separator(char c) { return c == '\\' || c == '/'; }

// Where the folders of a path begin: past "C:\", "\\server\share\" or a
// leading separator.
const char* first_folder(const char* p)
{
    if (p[0] != '\0' && p[1] == ':')
        return is_separator(p[2]) ? p + 3 : p + 2;
    if (is_separator(p[0]) && is_separator(p[1])) {
        const char* q = p + 2;
        for (int parts = 0; parts < 2 && *q != '\0'; ++q) {
            if (is_separator(*q))
                ++parts;
        }
        return q;
    }
    return is_separator(p[0]) ? p + 1 : p;
}

// Creates every missing folder on the way to the file.  New folders take
// the access rights of the folder they are made in (the user's own, under
// LOCALAPPDATA).
bool make_parent_dirs(const char* path)
{
    char dir[PATH_ROOM];
    const int n = std::snprintf(dir, sizeof dir, "%s", path);
    if (n < 0 || static_cast<size_t>(n) >= sizeof dir) {
        errno = ENAMETOOLONG;
        return false;
    }
    for (char* p = dir + (first_folder(path) - path); *p != '\0'; ++p) {
        if (!is_separator(*p))
            continue;
        const char sep = *p;
        *p = '\0';
        if (!CreateDirectoryA(dir, nullptr)) {
            const DWORD error = GetLastError();
            const DWORD attrs = GetFileAttributesA(dir);
            if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                errno = error == ERROR_ALREADY_EXISTS ? ENOTDIR : win_errno(error);
                return false;
            }
        }
        *p = sep;
    }
    return true;
}

// Writes the window's zero bytes, which gives the file all its blocks now.
bool write_zeros(HANDLE h)
{
    static const uint8_t zeros[4096] = {};
    for (int32_t done = 0; done < HOST_WINDOW_BYTES; done += static_cast<int32_t>(sizeof zeros)) {
        DWORD written = 0;
        if (!WriteFile(h, zeros, sizeof zeros, &written, nullptr) || written != sizeof zeros)
            return false;
    }
    return true;
}

}  // namespace

int16_t host_window_open(const char* path, int16_t writable, host_window* w)
{
    w->mem = nullptr;
    w->handle = -1;
    w->mapping = 0;
    // Opening a folder needs the backup flag; it is opened so that it is
    // refused as the other hosts refuse it (not a screen when read, not
    // openable for writing).
    const DWORD access = GENERIC_READ | (writable ? GENERIC_WRITE : 0);
    HANDLE h = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        errno = win_errno(error);
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? HOST_WINDOW_MISSING
                                                                              : HOST_WINDOW_NO_OPEN;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool disk = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info);
    if (disk && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && writable) {
        CloseHandle(h);
        errno = EISDIR;
        return HOST_WINDOW_NO_OPEN;
    }
    if (!disk || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || info.nFileSizeHigh != 0 ||
        info.nFileSizeLow != static_cast<DWORD>(HOST_WINDOW_BYTES)) {
        CloseHandle(h);
        return HOST_WINDOW_NOT_SCREEN;
    }
    HANDLE m = CreateFileMappingA(h, nullptr, writable ? PAGE_READWRITE : PAGE_READONLY, 0, HOST_WINDOW_BYTES,
                                  nullptr);
    void* mem = m != nullptr ? MapViewOfFile(m, writable ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, HOST_WINDOW_BYTES)
                             : nullptr;
    if (mem == nullptr) {
        const int err = win_errno(GetLastError());
        if (m != nullptr)
            CloseHandle(m);
        CloseHandle(h);
        errno = err;
        return HOST_WINDOW_NO_MAP;
    }
    w->mem = static_cast<uint8_t*>(mem);
    w->handle = reinterpret_cast<intptr_t>(h);
    w->mapping = reinterpret_cast<intptr_t>(m);
    return HOST_WINDOW_OK;
}

int16_t host_window_create(const char* path)
{
    if (!make_parent_dirs(path))
        return 0;
    char tmp[PATH_ROOM + 48];
    static unsigned counter = 0;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        std::snprintf(tmp, sizeof tmp, "%s.%lu-%u.tmp", path, static_cast<unsigned long>(GetCurrentProcessId()),
                      counter++);
        h = CreateFileA(tmp, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (h == INVALID_HANDLE_VALUE) {
        set_errno_from_last_error();
        return 0;
    }
    bool ok = write_zeros(h);
    int err = ok ? 0 : win_errno(GetLastError());
    CloseHandle(h);
    // The whole file takes the name at once; a screen that another process
    // put there meanwhile stays.
    if (ok && !MoveFileExA(tmp, path, 0)) {
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
            ok = false;
            err = win_errno(error);
        }
    }
    DeleteFileA(tmp);
    errno = err;
    return ok ? 1 : 0;
}

void host_window_close(host_window* w)
{
    if (w->mem != nullptr)
        UnmapViewOfFile(w->mem);
    if (w->mapping != 0)
        CloseHandle(reinterpret_cast<HANDLE>(w->mapping));
    if (w->handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(w->handle));
    w->mem = nullptr;
    w->handle = -1;
    w->mapping = 0;
}

int16_t host_window_whole(const host_window* w)
{
    LARGE_INTEGER size;
    return GetFileSizeEx(reinterpret_cast<HANDLE>(w->handle), &size) && size.QuadPart >= HOST_WINDOW_BYTES ? 1 : 0;
}

// Windows refuses to cut short a file while a view of it is mapped
// (ERROR_USER_MAPPED_FILE), so the mapped bytes stay readable and the work
// always runs to its end.
int16_t host_window_guard(void (*work)(void* ctx), void* ctx)
{
    work(ctx);
    return 1;
}

int16_t host_path_id(const char* path, host_file_id* id)
{
    HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        set_errno_from_last_error();
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    if (!ok)
        set_errno_from_last_error();
    CloseHandle(h);
    if (!ok)
        return 0;
    id->device = info.dwVolumeSerialNumber;
    id->file = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    id->size = static_cast<int64_t>(static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
    return 1;
}
