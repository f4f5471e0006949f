// The screen followed by its name (show and term -follow).
#include <cerrno>

#include "dos_out.h"
#include "host_file.h"
#include "vexascreen.h"

vs_watched_screen::~vs_watched_screen() { plat_screen_close(&s_); }

bool vs_watched_screen::open(bool* missing)
{
    const char* path = plat_screen_path();
    host_file_id id;
    // The name is looked up before the file is opened: a file put in its
    // place meanwhile is then another file at the next look, and followed.
    const bool found = path != nullptr && host_path_id(path, &id);
    if (missing != nullptr) {
        *missing = false;
        if (path != nullptr && !found && errno == ENOENT) {
            plat_printf(PLAT_STDERR, "screen %s does not exist yet: shown blank until it does\n", path);
            *missing = true;
            return true;
        }
    }
    if (!plat_screen_open(&s_, 0))
        return false;
    if (found)
        remember(id);
    return true;
}

bool vs_watched_screen::recheck()
{
    const char* path = plat_screen_path();
    host_file_id id;
    if (path == nullptr || !host_path_id(path, &id) || same(id))
        return false;
    // Remembered even when refused, so that a bad file is reported once.
    remember(id);
    plat_screen next;
    if (!plat_screen_open(&next, 0))
        return false;
    plat_screen_close(&s_);
    s_ = next;
    return true;
}

bool vs_watched_screen::follow(vs_visible* shown) const { return s_.mem() != nullptr && vs_follow_screen(s_, shown); }

bool vs_watched_screen::copy(vs_visible* out) const { return s_.mem() != nullptr && vs_copy_screen(s_, out); }

void vs_watched_screen::remember(const host_file_id& id)
{
    id_ = id;
    known_ = true;
}

bool vs_watched_screen::same(const host_file_id& id) const
{
    return known_ && id.device == id_.device && id.file == id_.file && id.size == id_.size;
}
