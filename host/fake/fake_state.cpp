/*
 * Builds state file paths under a settable folder, where an empty one stands for unknown user
 * folders.
 */
#include "host_state.h"

#include <cstdio>
#include <string>

#include "fake_host.h"

namespace {
std::string folder = "/fake-state";
}

void fake_state_set(const std::string& f) { folder = f; }

int16_t host_state_file(const char* name, char* buf, int32_t n)
{
    if (folder.empty())
        return HOST_STATE_UNKNOWN;
    const int w = std::snprintf(buf, static_cast<size_t>(n), "%s/vexa/%s", folder.c_str(), name);
    // snprintf returns the full length without the NUL, so w equal to n already means a cut path.
    return w >= 0 && w < n ? HOST_STATE_FOUND : HOST_STATE_TOO_LONG;
}

const char* host_state_hint() { return "FAKE_HOME"; }

const char* host_state_value() { return folder.c_str(); }
