// The vexa loader on files of arbitrary length and content, and a save of
// whatever it loaded.
#include <cstring>
#include <string>

#include "fuzz_io.h"
#include "vexa.h"

// Loads the input through the scratch file, then saves the image and holds both results to the
// input's first 576 bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t n)
{
    silent_streams quiet;
    write_scratch(data, n);
    vexa_image* img = vexa_new();
    FUZZ_CHECK(img != nullptr);
    // Marker values that a load of no table size must leave alone.
    img->height = 7;
    img->width = 8;
    int16_t result = vexa_load(img, scratch_path().c_str());
    // 600 bytes load as 576 and give 1; 100 bytes are all kept but give 0.
    size_t want = n < 576 ? n : 576;
    FUZZ_CHECK(img->size == static_cast<int32_t>(want));
    FUZZ_CHECK(std::memcmp(img->pixels, data, want) == 0);
    bool table_size = want == 576 || want == 256 || want == 384;
    FUZZ_CHECK(result == (table_size ? 1 : 0));
    if (!table_size)
        FUZZ_CHECK(img->height == 7 && img->width == 8);
    FUZZ_CHECK(quiet.err.empty());

    // Otherwise the input's bytes, left in the scratch file, could pass for a save.
    clear_scratch();
    FUZZ_CHECK(vexa_save(img, scratch_path().c_str()) == 1);
    std::string saved = read_scratch();
    FUZZ_CHECK(saved.size() == want && std::memcmp(saved.data(), data, want) == 0);
    vexa_free(img);
    return 0;
}
