// Replacing over the fake file system: the new bytes go to a file of their
// own and take the target's name only at a successful commit.
#include "host_replace.h"

#include <cerrno>
#include <string>

#include "fake_host.h"
#include "host_file.h"

struct host_replace {
    std::string target;
    std::string tmp;
    int handle;
    bool failed;
};

host_replace* host_replace_open(const char* name)
{
    auto* r = new host_replace{name, std::string(name) + ".new", -1, false};
    r->handle = fake_file_create(r->tmp);
    return r;
}

int host_replace_handle(host_replace* r) { return r->handle; }

bool host_replace_commit(host_replace* r)
{
    host_close(r->handle);
    fake_file_put(r->target, fake_file_get(r->tmp));
    fake_file_remove(r->tmp);
    delete r;
    return true;
}

void host_replace_cancel(host_replace* r)
{
    host_close(r->handle);
    fake_file_remove(r->tmp);
    delete r;
}
