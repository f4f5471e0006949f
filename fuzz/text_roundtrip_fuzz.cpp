// Every picture the printer writes reads back to the same bytes: the
// input's first bytes as an image of each size, printed and read again.
#include <cstring>

#include "fuzz_io.h"
#include "vexa.h"

// Builds an image from the input, prints it to the captured standard output, loads that text
// through the scratch file and compares pixels and shape with the source.
extern "C" FUZZ_UNTRACED int LLVMFuzzerTestOneInput(const uint8_t* data, size_t n)
{
    silent_streams quiet;
    static const int32_t sizes[] = {576, 256, 384};
    // The length picks the size: 577 bytes give 577 % 3 = 1, a 256-byte image.
    int32_t size = sizes[n % 3];
    vexa_image* src = vexa_new();
    FUZZ_CHECK(src != nullptr);
    for (int32_t i = 0; i < size; ++i)
        src->pixels[i] = i < static_cast<int32_t>(n) ? data[i] : static_cast<uint8_t>(i * 37);
    src->size = size;
    FUZZ_CHECK(vexa_lookup_size(src) == 1);
    if (n > 0 && (data[0] & 1))
        vexa_set_reverse(src);
    vexa_print_text(src);
    // Text still buffered would be missing from quiet.out, which is copied next.
    plat_flush(PLAT_STDOUT);
    write_scratch(reinterpret_cast<const uint8_t*>(quiet.out.data()), quiet.out.size());
    vexa_image* back = vexa_new();
    FUZZ_CHECK(back != nullptr);
    plat_result r;
    FUZZ_CHECK(vexa_load_text_using(back, scratch_path().c_str(), text_reader(), &r) == 1);
    FUZZ_CHECK(r.status == plat_status::ok);
    FUZZ_CHECK(back->size == size && back->height == src->height && back->width == src->width);
    for (int32_t i = 0; i < size; ++i) {
        // A reversed picture prints inverted while src->pixels is compared as stored, so 0x1B must
        // read back as 0xE4.
        uint8_t expect = src->reverse_f ? static_cast<uint8_t>(src->pixels[i] ^ 0xFF) : src->pixels[i];
        FUZZ_CHECK(back->pixels[i] == expect);
    }
    vexa_free(back);
    vexa_free(src);
    return 0;
}
