// unifont_jp.hex in the folder of the running program, whatever the
// length of its path.
#include "host_font.h"

#include <string>
#include <windows.h>

namespace {

// The path of this program's own file in UTF-8; empty when it cannot be
// had.
std::string own_path()
{
    std::wstring wide(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()));
        if (n == 0)
            return std::string();
        if (n < wide.size()) {
            wide.resize(n);
            break;
        }
        wide.resize(wide.size() * 2);
    }
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return std::string();
    std::string path(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, path.data(), n, nullptr, nullptr);
    path.resize(static_cast<std::size_t>(n - 1));
    return path;
}

}  // namespace

const char* host_font_default()
{
    static const std::string path = [] {
        std::string p = own_path();
        const std::size_t slash = p.find_last_of('\\');
        p.resize(slash == std::string::npos ? 0 : slash + 1);
        return p + "unifont_jp.hex";
    }();
    return path.c_str();
}
