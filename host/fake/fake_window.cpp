/*
 * Keeps screen files as byte vectors keyed by path and opens windows straight onto them, with no
 * copy. What is drawn through a window's mem is therefore seen at once by other windows on that
 * path and by the test. The window's handle is the address of the map entry, through which a later
 * cut is noticed.
 */
#include "host_window.h"

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "fake_host.h"

namespace {

struct fake_file {
    std::vector<uint8_t> bytes;
    bool folder;
    bool cut;
};

std::map<std::string, fake_file> files;
int create_error = 0;

}  // namespace

void fake_window_reset()
{
    files.clear();
    create_error = 0;
}

void fake_window_put(const std::string& path, int32_t bytes)
{
    // Replaces the whole entry, its cut mark included; a window opened earlier must be opened
    // again before its mem is used.
    files[path] = {std::vector<uint8_t>(static_cast<size_t>(bytes)), false, false};
}

void fake_window_put_folder(const std::string& path) { files[path] = {{}, true, false}; }
bool fake_window_exists(const std::string& path) { return files.count(path) != 0; }

uint8_t* fake_window_bytes(const std::string& path)
{
    auto it = files.find(path);
    return it == files.end() || it->second.folder ? nullptr : it->second.bytes.data();
}

void fake_window_cut(const std::string& path) { files[path].cut = true; }
void fake_window_fail_create(int err) { create_error = err; }

int16_t host_window_open(const char* path, bool, host_window* w)
{
    w->mem = nullptr;
    w->handle = -1;
    w->mapping = 0;
    auto it = files.find(path);
    if (it == files.end()) {
        errno = ENOENT;
        return HOST_WINDOW_MISSING;
    }
    if (it->second.folder || it->second.bytes.size() != static_cast<size_t>(HOST_WINDOW_BYTES))
        return HOST_WINDOW_NOT_SCREEN;
    w->mem = it->second.bytes.data();
    w->handle = reinterpret_cast<intptr_t>(&it->second);
    return HOST_WINDOW_OK;
}

bool host_window_create(const char* path)
{
    if (create_error != 0) {
        errno = create_error;
        return false;
    }
    // Whatever is already at the path stays, even a folder or a file of another size, which
    // opening then reports as not a screen.
    if (files.count(path) == 0)
        fake_window_put(path, HOST_WINDOW_BYTES);
    return true;
}

void host_window_close(host_window* w)
{
    w->mem = nullptr;
    w->handle = -1;
}

bool host_window_whole(const host_window* w)
{
    return w->handle != -1 && !reinterpret_cast<const fake_file*>(w->handle)->cut;
}

bool host_window_guard(void (*work)(void* ctx), void* ctx)
{
    // One cut file anywhere stops the work before it starts, whether or not a window is open on
    // it.
    for (const auto& f : files) {
        if (f.second.cut)
            return false;
    }
    work(ctx);
    return true;
}
