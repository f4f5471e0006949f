/*
 * Keeps files in memory as strings keyed by name, with a second map of open handles that each
 * point at a file's string and hold their own position. Opening or creating a file adds a handle,
 * and reads and writes move that handle's position through the shared string. The map leaves its
 * strings in place while other names come and go, so the pointers hold until their own file is
 * removed: close a file's handles before removing it.
 */
#include "host_file.h"

#include <cerrno>
#include <map>
#include <string>

#include "fake_host.h"

namespace {

struct open_file {
    std::string name;
    std::string* bytes;   // null for standard streams
    size_t pos;
    bool writing;
};

std::map<std::string, std::string> files;
std::map<int, open_file> handles;
std::string out_bytes, err_bytes;
// Starts above the standard handles 0 to 2 and only grows until a reset, so a closed number is not
// given out again.
int next_handle = 10;
int fail_countdown = 0;

}  // namespace

void fake_file_reset()
{
    files.clear();
    handles.clear();
    out_bytes.clear();
    err_bytes.clear();
    next_handle = 10;
    fail_countdown = 0;
}

void fake_file_put(const std::string& name, const std::string& bytes) { files[name] = bytes; }
bool fake_file_exists(const std::string& name) { return files.count(name) != 0; }
// The count comes first because files[name] alone would add an empty file under a missing name.
std::string fake_file_get(const std::string& name) { return files.count(name) ? files[name] : std::string(); }
std::string fake_file_stdout() { return out_bytes; }
std::string fake_file_stderr() { return err_bytes; }
void fake_file_fail_write(int n) { fail_countdown = n; }

int host_open_read(const char* name)
{
    auto it = files.find(name);
    if (it == files.end()) {
        errno = ENOENT;
        return -1;
    }
    handles[next_handle] = {name, &it->second, 0, false};
    return next_handle++;
}

int fake_file_create(const std::string& name)
{
    std::string& f = files[name];
    f.clear();
    handles[next_handle] = {name, &f, 0, true};
    return next_handle++;
}

int host_open_read_regular(const char* name) { return host_open_read(name); }

bool host_ensure_std_streams() { return true; }

// The fake's standard streams are never closed.
bool host_std_stream_was_closed(int) { return false; }

int32_t host_file_length(int handle)
{
    auto it = handles.find(handle);
    if (it == handles.end() || it->second.bytes == nullptr)
        return -1;
    return static_cast<int32_t>(it->second.bytes->size());
}

int32_t host_read(int handle, void* buf, int32_t n)
{
    auto it = handles.find(handle);
    if (it == handles.end() || it->second.bytes == nullptr) {
        errno = EBADF;
        return -1;
    }
    open_file& f = it->second;
    // With 10 bytes, pos 8 and n 4, left is 2: the read returns 2, and the next returns 0 for the
    // end.
    const size_t left = f.bytes->size() - f.pos;
    const size_t take = static_cast<size_t>(n) < left ? static_cast<size_t>(n) : left;
    f.bytes->copy(static_cast<char*>(buf), take, f.pos);
    f.pos += take;
    return static_cast<int32_t>(take);
}

int32_t host_write(int handle, const void* buf, int32_t n)
{
    // Set to 2, the first write lowers it to 1 and goes on, the second reaches 0 and fails, and
    // later writes work again. Writes to the standard streams count too.
    if (fail_countdown > 0 && --fail_countdown == 0) {
        errno = ENOSPC;
        return -1;
    }
    const auto* p = static_cast<const char*>(buf);
    if (handle == HOST_STDOUT || handle == HOST_STDERR) {
        (handle == HOST_STDOUT ? out_bytes : err_bytes).append(p, static_cast<size_t>(n));
        return n;
    }
    auto it = handles.find(handle);
    if (it == handles.end() || it->second.bytes == nullptr || !it->second.writing) {
        errno = EBADF;
        return -1;
    }
    open_file& f = it->second;
    // At the end of the string there is nothing to replace, so the bytes are appended; this is how
    // a created file grows.
    f.bytes->replace(f.pos, static_cast<size_t>(n), p, static_cast<size_t>(n));
    f.pos += static_cast<size_t>(n);
    return n;
}

void host_close(int handle) { handles.erase(handle); }

void fake_file_remove(const std::string& name) { files.erase(name); }

bool host_path_id(const char* path, host_file_id* id)
{
    auto it = files.find(path);
    if (it == files.end()) {
        errno = ENOENT;
        return false;
    }
    id->device = 1;
    // The string's address serves as the file's identity: new bytes put under an existing name
    // keep it.
    id->file = reinterpret_cast<uintptr_t>(&it->second);
    id->size = static_cast<int64_t>(it->second.size());
    return true;
}
