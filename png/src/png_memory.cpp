/*
 * Routes libpng's and zlib's allocations through the non-throwing operator new, so that a failure
 * comes back as null and is noted, and no exception crosses their C code.
 */
#include "png_memory.h"

#include <new>

namespace png_detail {

void* take_memory(memory_note* note, std::size_t n)
{
    void* p = ::operator new(n == 0 ? 1 : n, std::nothrow);
    if (p == nullptr)
        note->refused = true;
    return p;
}

png_voidp png_take(png_structp png, png_alloc_size_t n)
{
    return take_memory(static_cast<memory_note*>(png_get_mem_ptr(png)), n);
}

void png_give(png_structp, png_voidp p) { ::operator delete(p); }

voidpf zlib_take(voidpf note, uInt items, uInt size)
{
    // Tested by division, because the product itself could wrap where size_t is 32 bits.
    if (size != 0 && items > static_cast<std::size_t>(-1) / size)
        return Z_NULL;
    return take_memory(static_cast<memory_note*>(note), static_cast<std::size_t>(items) * size);
}

void zlib_give(voidpf, voidpf p) { ::operator delete(p); }

}  // namespace png_detail
