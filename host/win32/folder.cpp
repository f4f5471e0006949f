/*
 * Creates, moves and removes folders, and removes files, answering false with errno set when a
 * step fails. Names pass through long_path first, and a name it cannot convert ends the call
 * before the system is asked. Only the move takes several steps: it checks the target, clears an
 * empty folder away, then moves.
 */
#include "host_folder.h"

#include <cerrno>
#include <windows.h>

#include "long_path.h"
#include "win_errno.h"

bool host_make_folder(const char* path)
{
    const long_path p(path);
    if (!p)
        return false;
    if (CreateDirectoryW(p.get(), nullptr) != 0)
        return true;
    set_errno_from_last_error();
    if (GetLastError() == ERROR_ALREADY_EXISTS)
        errno = EEXIST;
    return false;
}

bool host_move_folder(const char* from, const char* to)
{
    const long_path f(from), t(to);
    if (!f || !t)
        return false;
    // MoveFileEx moves no folder over another: an empty folder at to is
    // removed first (RemoveDirectory refuses one that holds anything), and
    // put back when the move then fails.
    const DWORD attributes = GetFileAttributesW(t.get());
    const bool was_folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (attributes != INVALID_FILE_ATTRIBUTES && !was_folder) {
        errno = ENOTDIR;
        return false;
    }
    if (was_folder && RemoveDirectoryW(t.get()) == 0) {
        const DWORD e = GetLastError();
        set_errno_from_last_error();
        if (e == ERROR_DIR_NOT_EMPTY)
            errno = ENOTEMPTY;
        return false;
    }
    // Without MOVEFILE_COPY_ALLOWED a folder is not moved to another volume; the call fails, and
    // the removed target is made again below.
    if (MoveFileExW(f.get(), t.get(), MOVEFILE_WRITE_THROUGH) != 0)
        return true;
    set_errno_from_last_error();
    // Kept so that the caller learns why the move failed, whatever putting the folder back does to
    // errno.
    const int err = errno;
    if (was_folder)
        CreateDirectoryW(t.get(), nullptr);
    errno = err;
    return false;
}

bool host_remove_file(const char* path)
{
    const long_path p(path);
    if (!p)
        return false;
    if (DeleteFileW(p.get()) != 0)
        return true;
    set_errno_from_last_error();
    return false;
}

bool host_remove_folder(const char* path)
{
    const long_path p(path);
    if (!p)
        return false;
    if (RemoveDirectoryW(p.get()) != 0)
        return true;
    set_errno_from_last_error();
    return false;
}
