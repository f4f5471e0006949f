#include "host_folder.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

bool host_make_folder(const char* path) { return ::mkdir(path, 0777) == 0; }

bool host_move_folder(const char* from, const char* to)
{
    // rename(2) replaces an empty folder at once and refuses a full one
    // (ENOTEMPTY, or EEXIST on some systems) or a file (ENOTDIR).
    if (::rename(from, to) == 0)
        return true;
    if (errno == EEXIST)
        errno = ENOTEMPTY;
    return false;
}

bool host_remove_file(const char* path) { return ::unlink(path) == 0; }

bool host_remove_folder(const char* path) { return ::rmdir(path) == 0; }
