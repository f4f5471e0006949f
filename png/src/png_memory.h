// The PNG row reader's memory: libpng's and zlib's blocks come from the C++
// allocator, as the reader's own do, and a refusal is noted, so that the
// error libpng raises for it is reported as what it is (out of memory, not
// damage).
//
//     memory_note note;
//     png_create_read_struct_2(..., &note, png_take, png_give);
//     zs.zalloc = zlib_take, zs.zfree = zlib_give, zs.opaque = &note;
//     if (note.refused) ...
#pragma once

#include <cstddef>

#include <png.h>
#include <zlib.h>

namespace png_detail {

struct memory_note {
    bool refused = false;
};

// n bytes (at least one), or null with the refusal noted.
void* take_memory(memory_note* note, std::size_t n);

// libpng's allocator and its release; the mem_ptr is a memory_note.
png_voidp png_take(png_structp png, png_alloc_size_t n);
void png_give(png_structp, png_voidp p);

// zlib's, its opaque a memory_note.
voidpf zlib_take(voidpf note, uInt items, uInt size);
void zlib_give(voidpf, voidpf p);

}  // namespace png_detail
