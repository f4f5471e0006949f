// Counts the blocks that the modules allocate through the allocation seam,
// and can make the n-th request fail.
#pragma once

#include <cstddef>
#include <vector>

class alloc_counter {
public:
    // fail_at: the 1-based request to refuse (malloc or realloc); 0 refuses none.
    explicit alloc_counter(int fail_at = 0);
    ~alloc_counter();
    alloc_counter(const alloc_counter&) = delete;
    alloc_counter& operator=(const alloc_counter&) = delete;

    int requests() const;   // allocation requests seen
    int live() const;       // blocks allocated and not yet released
    std::vector<std::size_t> live_sizes() const;  // their sizes, smallest first
};
