// zlib's inflate counted where every caller in the process meets it:
// defined here, it is the one that libpng's shared library binds to as well
// as the bridge's own calls, and it passes each call on to zlib's.
#include <dlfcn.h>
#include <zlib.h>

#include <cstdint>

uint64_t inflated_bytes_so_far = 0;

extern "C" int inflate(z_streamp zs, int flush)
{
    using inflate_fn = int (*)(z_streamp, int);
    static const auto zlib_inflate = reinterpret_cast<inflate_fn>(dlsym(RTLD_NEXT, "inflate"));
    const uLong before = zs->total_out;
    const int ret = zlib_inflate(zs, flush);
    inflated_bytes_so_far += zs->total_out - before;
    return ret;
}
