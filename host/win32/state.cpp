// %LOCALAPPDATA%\vexa; LOCALAPPDATA must be an absolute path (C:\... or
// \\server\share\...).
#include "host_state.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Each test stops at the first mismatch, so a short string is not read past its NUL. "C:foo"
// fails, because a drive without a slash is relative to that drive's current folder.
bool is_absolute(const char* p)
{
    const bool drive = ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':' &&
                       (p[2] == '\\' || p[2] == '/');
    const bool unc = (p[0] == '\\' || p[0] == '/') && (p[1] == '\\' || p[1] == '/');
    return drive || unc;
}

}  // namespace

int16_t host_state_file(const char* name, char* buf, int32_t n)
{
    const char* local = std::getenv("LOCALAPPDATA");
    if (local == nullptr || local[0] == '\0')
        return HOST_STATE_UNKNOWN;
    if (!is_absolute(local))
        return HOST_STATE_RELATIVE;
    const int w = std::snprintf(buf, static_cast<size_t>(n), "%s\\vexa\\%s", local, name);
    // snprintf returns the length without the NUL, so w == n already means a cut name: with n =
    // 20, at most 19 characters fit.
    return w >= 0 && w < n ? HOST_STATE_FOUND : HOST_STATE_TOO_LONG;
}

const char* host_state_hint() { return "LOCALAPPDATA"; }

const char* host_state_value() { return std::getenv("LOCALAPPDATA"); }
