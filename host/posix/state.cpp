// $XDG_STATE_HOME/vexa (when XDG_STATE_HOME is an absolute path; a relative
// one is ignored, as the convention says), else ~/.local/state/vexa, with
// HOME an absolute path.
#include "host_state.h"

#include <cstdio>
#include <cstdlib>

namespace {

int16_t put(char* buf, int32_t n, const char* first, const char* rest, const char* name)
{
    const int w = std::snprintf(buf, static_cast<size_t>(n), "%s%s%s", first, rest, name);
    return w >= 0 && w < n ? HOST_STATE_FOUND : HOST_STATE_TOO_LONG;
}

}  // namespace

int16_t host_state_file(const char* name, char* buf, int32_t n)
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/')
        return put(buf, n, state, "/vexa/", name);
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return HOST_STATE_UNKNOWN;
    if (home[0] != '/')
        return HOST_STATE_RELATIVE;
    return put(buf, n, home, "/.local/state/vexa/", name);
}

const char* host_state_hint() { return "HOME"; }

const char* host_state_value() { return std::getenv("HOME"); }
