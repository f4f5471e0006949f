// unifont_jp.hex in the folder of the running program.
#include "host_font.h"

#include <cstring>
#include <windows.h>

const char* host_font_default()
{
    static char path[MAX_PATH + 32];
    if (path[0] != '\0')
        return path;
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
        std::strcpy(path, "unifont_jp.hex");
        return path;
    }
    char* slash = std::strrchr(path, '\\');
    char* cut = slash != nullptr ? slash + 1 : path;
    std::strcpy(cut, "unifont_jp.hex");
    return path;
}
