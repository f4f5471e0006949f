// Heap allocation for the portable modules.  Every allocation of the image
// record and the argument set goes through these three calls, so that a test
// can count the blocks or make the n-th request fail (tests/support/
// alloc_counter.h installs such an allocator with plat_set_allocator).
// The calls behave as malloc, realloc and free do; nothing here reports
// running out of memory, the caller does.
#pragma once

#include <cstddef>

void* plat_malloc(std::size_t n);
void* plat_realloc(void* p, std::size_t n);
void plat_free(void* p);

// The functions behind the three calls; a null a restores the C heap.
struct plat_allocator {
    void* (*malloc_fn)(std::size_t n);
    void* (*realloc_fn)(void* p, std::size_t n);
    void (*free_fn)(void* p);
};
void plat_set_allocator(const plat_allocator* a);
