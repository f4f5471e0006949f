// Windows has no exec: the program beside this one is started and waited
// for, and this process ends with its exit status.
#include "host_exec.h"

#include <process.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <windows.h>

void host_exec_beside(const char* name, char* const* argv)
{
    char self[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    if (n == 0 || n >= sizeof self)
        return;
    std::string path(self, n);
    const size_t slash = path.find_last_of("\\/");
    path.resize(slash == std::string::npos ? 0 : slash + 1);
    path += name;
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".exe") != 0)
        path += ".exe";
    const intptr_t status = _spawnv(_P_WAIT, path.c_str(), argv);
    if (status < 0)
        return;
    std::exit(static_cast<int>(status));
}
