// The in-memory host keeps files only (fake_file.cpp), no folders: a folder
// is never made, and so nothing is moved; a file is removed from the files.
#include "host_folder.h"

#include <cerrno>

#include "fake_host.h"

bool host_make_folder(const char*)
{
    errno = ENOSYS;
    return false;
}

bool host_move_folder(const char*, const char*)
{
    errno = ENOSYS;
    return false;
}

bool host_remove_file(const char* path)
{
    if (!fake_file_exists(path)) {
        errno = ENOENT;
        return false;
    }
    fake_file_remove(path);
    return true;
}

bool host_remove_folder(const char*)
{
    errno = ENOENT;
    return false;
}
