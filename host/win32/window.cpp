// The screen window as a file mapped with CreateFileMapping and
// MapViewOfFile: every process's view of one file is the same memory.  The
// screen and its folders are reached by their long wide names
// (long_path.h), so the screen's path may be of any length.
#include "host_window.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <windows.h>

#include "host_path.h"
#include "long_path.h"
#include "win_errno.h"

namespace {

constexpr std::size_t PATH_ROOM = HOST_PATH_ROOM;

// Where the folders of a long path (long_path.h) begin: past \\?\C:\ or
// \\?\UNC\server\share\; null for a device (\\.\NAME), which is in no
// folder.
wchar_t* first_folder(wchar_t* p)
{
    if (std::wcsncmp(p, L"\\\\?\\", 4) != 0)
        return nullptr;
    p += 4;
    int parts = std::wcsncmp(p, L"UNC\\", 4) == 0 ? 3 : 1;
    for (; *p != L'\0' && parts > 0; ++p) {
        if (*p == L'\\')
            --parts;
    }
    return p;
}

// Makes the folder dir (a long path), or finds one there.  A new folder
// takes the access rights of the folder it is made in (the user's own,
// under LOCALAPPDATA).
bool make_folder(const wchar_t* dir)
{
    const bool made = CreateDirectoryW(dir, nullptr) != 0;
    const DWORD error = made ? 0 : GetLastError();
    const DWORD attrs = made ? FILE_ATTRIBUTE_DIRECTORY : GetFileAttributesW(dir);
    if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        errno = error == ERROR_ALREADY_EXISTS ? ENOTDIR : win_errno(error);
        return false;
    }
    return true;
}

// Creates every missing folder on the way to the file at path (a long
// path, whose separators are backslashes), from the first folder past its
// root on.
bool make_parent_dirs(wchar_t* path) { return host_make_parent_folders(path, first_folder(path), L'\\', make_folder); }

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

int16_t host_window_open(const char* path, bool writable, host_window* w)
{
    w->mem = nullptr;
    w->handle = -1;
    w->mapping = 0;
    // Opening a folder needs the backup flag; it is opened so that it is
    // refused as the other hosts refuse it (not a screen when read, not
    // openable for writing).
    const long_path name(path);
    if (!name)
        return HOST_WINDOW_NO_OPEN;
    const DWORD access = GENERIC_READ | (writable ? GENERIC_WRITE : 0);
    HANDLE h = CreateFileW(name.get(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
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
    HANDLE m = CreateFileMappingW(h, nullptr, writable ? PAGE_READWRITE : PAGE_READONLY, 0, HOST_WINDOW_BYTES,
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

bool host_window_create(const char* path)
{
    const long_path name(path);
    if (!name || !make_parent_dirs(name.get()))
        return false;
    static unsigned counter = 0;
    wchar_t* tmp = nullptr;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%lu-%u.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                      counter++);
        char tmp_name[PATH_ROOM];
        std::free(tmp);
        tmp = host_path_join(tmp_name, path, suffix) ? long_path_of(tmp_name) : nullptr;
        if (tmp == nullptr)
            return false;
        h = CreateFileW(tmp, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (h == INVALID_HANDLE_VALUE) {
        set_errno_from_last_error();
        std::free(tmp);
        return false;
    }
    bool ok = write_zeros(h);
    int err = ok ? 0 : win_errno(GetLastError());
    CloseHandle(h);
    // The whole file takes the name at once; a screen that another process
    // put there meanwhile stays.
    if (ok && !MoveFileExW(tmp, name.get(), 0)) {
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
            ok = false;
            err = win_errno(error);
        }
    }
    DeleteFileW(tmp);
    std::free(tmp);
    errno = err;
    return ok;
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

bool host_window_whole(const host_window* w)
{
    LARGE_INTEGER size;
    return GetFileSizeEx(reinterpret_cast<HANDLE>(w->handle), &size) && size.QuadPart >= HOST_WINDOW_BYTES;
}

// Windows refuses to cut short a file while a view of it is mapped
// (ERROR_USER_MAPPED_FILE), so the mapped bytes stay readable and the work
// always runs to its end.
bool host_window_guard(void (*work)(void* ctx), void* ctx)
{
    work(ctx);
    return true;
}
