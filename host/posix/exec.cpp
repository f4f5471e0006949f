#include "host_exec.h"

#include <unistd.h>

#include <climits>
#include <cstring>

void host_exec_beside(const char* name, char* const* argv)
{
    // The running program's own file, as the kernel knows it; else the
    // path it was started by.
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) {
        path[n] = '\0';
    } else {
        if (argv[0] == nullptr || std::strlen(argv[0]) >= sizeof path)
            return;
        std::strcpy(path, argv[0]);
    }
    char* slash = std::strrchr(path, '/');
    const size_t dir = slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
    const size_t len = std::strlen(name);
    if (dir + len + 1 > sizeof path)
        return;
    std::memcpy(path + dir, name, len + 1);
    execv(path, argv);
}
