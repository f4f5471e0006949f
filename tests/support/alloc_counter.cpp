/*
 * Counts the modules' allocations by routing them through wrappers for malloc, realloc and free
 * while an alloc_counter lives. Granted blocks are booked by address in one shared state, so a
 * second counter must not start before the first has ended.
 */
#include "support/alloc_counter.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "mem.h"

namespace {

struct state {
    int fail_at = 0;
    int requests = 0;
    std::map<void*, std::size_t> blocks;
};
state* active = nullptr;

bool refuse()
{
    // Counted before the compare, so the first request is number 1 and a fail_at of 0 never
    // matches.
    ++active->requests;
    return active->requests == active->fail_at;
}

void* counted_malloc(std::size_t n)
{
    if (refuse())
        return nullptr;
    void* p = std::malloc(n == 0 ? 1 : n);
    active->blocks[p] = n;
    return p;
}

void* counted_realloc(void* old, std::size_t n)
{
    // A refused realloc leaves the old block allocated and booked, as a failing realloc does.
    if (refuse())
        return nullptr;
    void* p = std::realloc(old, n == 0 ? 1 : n);
    // The old entry goes first, because realloc may return the same address.
    if (old != nullptr)
        active->blocks.erase(old);
    active->blocks[p] = n;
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
    for (const auto& [p, n] : active->blocks)
        std::free(p);
    delete active;
    active = nullptr;
}

int alloc_counter::requests() const { return active->requests; }
int alloc_counter::live() const { return static_cast<int>(active->blocks.size()); }

std::vector<std::size_t> alloc_counter::live_sizes() const
{
    std::vector<std::size_t> sizes;
    for (const auto& [p, n] : active->blocks)
        sizes.push_back(n);
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}
