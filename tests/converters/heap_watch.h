// The bytes held from operator new, counted: this test binary replaces the
// global operator new and delete (heap_watch.cpp), so a heap_watch sees
// the most that was held at once while it lived, whoever asked for it.
#pragma once

#include <cstddef>

class heap_watch {
public:
    heap_watch();
    heap_watch(const heap_watch&) = delete;
    heap_watch& operator=(const heap_watch&) = delete;

    // The most held at once since the watch began, above what was held then.
    std::size_t peak() const;

private:
    std::size_t start_;
};
