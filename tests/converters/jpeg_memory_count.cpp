// libjpeg's memory counted at its back end: the four functions by which
// its memory manager takes and gives back every block are defined here, so
// that libjpeg's shared library binds to these rather than its own, and
// each passes the block on to malloc and free.  A request that would take
// the total past 1 GiB is refused, as a full machine would, so that a
// reading that should have been refused earlier fails instead of filling
// the test's memory.
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "jpeg_memory_count.h"

namespace {

std::size_t held = 0;
std::size_t most = 0;

constexpr std::size_t REFUSED_PAST = std::size_t{1} << 30;

void* take(std::size_t n)
{
    if (held + n > REFUSED_PAST)
        return nullptr;
    void* p = std::malloc(n);
    if (p != nullptr) {
        held += n;
        if (held > most)
            most = held;
    }
    return p;
}

void give(void* p, std::size_t n)
{
    std::free(p);
    held -= n;
}

}  // namespace

jpeg_memory_watch::jpeg_memory_watch() : start_(held) { most = held; }

std::size_t jpeg_memory_watch::peak() const { return most - start_; }

extern "C" {
void* jpeg_get_small(j_common_ptr, std::size_t n) { return take(n); }
void jpeg_free_small(j_common_ptr, void* p, std::size_t n) { give(p, n); }
void* jpeg_get_large(j_common_ptr, std::size_t n) { return take(n); }
void jpeg_free_large(j_common_ptr, void* p, std::size_t n) { give(p, n); }
}
