#include "support/alloc_counter.h"

#include <cstdlib>
#include <set>

#include "platform/mem.h"

namespace {

struct state {
    int fail_at = 0;
    int requests = 0;
    std::set<void*> blocks;
};
state* active = nullptr;

bool refuse()
{
    ++active->requests;
    return active->requests == active->fail_at;
}

void* counted_malloc(std::size_t n)
{
    if (refuse())
        return nullptr;
    void* p = std::malloc(n == 0 ? 1 : n);
    active->blocks.insert(p);
    return p;
}

void* counted_realloc(void* old, std::size_t n)
{
    if (refuse())
        return nullptr;
    void* p = std::realloc(old, n == 0 ? 1 : n);
    if (old != nullptr)
        active->blocks.erase(old);
    active->blocks.insert(p);
    return p;
}

void counted_free(void* p)
{
    if (p == nullptr)
        return;
    // Releasing a block twice, or one never handed out, is a fault.
    if (active->blocks.erase(p) == 0)
        std::abort();
    std::free(p);
}

}  // namespace

alloc_counter::alloc_counter(int fail_at)
{
    active = new state;
    active->fail_at = fail_at;
    plat_allocator a = {counted_malloc, counted_realloc, counted_free};
    plat_set_allocator(&a);
}

alloc_counter::~alloc_counter()
{
    plat_set_allocator(nullptr);
    for (void* p : active->blocks)
        std::free(p);
    delete active;
    active = nullptr;
}

int alloc_counter::requests() const { return active->requests; }
int alloc_counter::live() const { return static_cast<int>(active->blocks.size()); }
