#include "heap_watch.h"

#include <cstdlib>
#include <new>

namespace {

std::size_t held = 0;
std::size_t most = 0;

// Each block carries its size in front, 16 bytes to keep the alignment
// that operator new promises.
constexpr std::size_t FRONT = 16;

void* take(std::size_t n)
{
    auto* p = static_cast<unsigned char*>(std::malloc(n + FRONT));
    if (p == nullptr)
        return nullptr;
    *reinterpret_cast<std::size_t*>(p) = n;
    held += n;
    if (held > most)
        most = held;
    return p + FRONT;
}

void give(void* block)
{
    if (block == nullptr)
        return;
    auto* p = static_cast<unsigned char*>(block) - FRONT;
    held -= *reinterpret_cast<std::size_t*>(p);
    std::free(p);
}

}  // namespace

heap_watch::heap_watch() : start_(held) { most = held; }

std::size_t heap_watch::peak() const { return most - start_; }

void* operator new(std::size_t n)
{
    void* p = take(n);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return take(n); }
void operator delete(void* p) noexcept { give(p); }
void operator delete(void* p, std::size_t) noexcept { give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { give(p); }
// The array forms too: the library's own forward to the ones above, but a
// sanitizer's runtime has its own, which would pass the count by.
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return take(n); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete[](void* p, std::size_t) noexcept { give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { give(p); }
