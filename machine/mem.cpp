/*
 * Forwards the three heap calls through one table of function pointers; after a swap, blocks
 * already handed out are resized and freed by the new functions.
 */
#include "mem.h"

#include <cstdlib>

namespace {
plat_allocator current = {std::malloc, std::realloc, std::free};
}

void* plat_malloc(std::size_t n) { return current.malloc_fn(n); }
void* plat_realloc(void* p, std::size_t n) { return current.realloc_fn(p, n); }
void plat_free(void* p) { current.free_fn(p); }

void plat_set_allocator(const plat_allocator* a)
{
    if (a == nullptr)
        current = {std::malloc, std::realloc, std::free};
    else
        current = *a;
}
