// The text packer (whole lines and sixteen characters a step, straight from
// the reader's buffer) against the step-by-step line reader of the tests
// (support/text_reference.h), on arbitrary bytes: NULs, CRs, Ctrl-Z and
// long lines included.  Each input is read twice: as the whole file, and
// behind a run of empty lines that ends where the reader's first buffer
// does, so that the buffer's refill falls inside the input (the input's
// first byte says where).  Empty lines pack nothing, so both files must
// pack what the line reader packs from the input alone.
#include <cstring>
#include <string>

#include "fuzz_io.h"
#include "support/text_reference.h"
#include "vexa.h"

namespace {

// What the text reader asks for in its first read.
constexpr size_t FIRST_READ = 128 * 1024;

void check(const std::string& file, const std::string& want)
{
    write_scratch(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    vexa_image* img = vexa_new();
    FUZZ_CHECK(img != nullptr);
    const int16_t result = vexa_load_text(img, scratch_path().c_str());
    FUZZ_CHECK(img->size >= 0 && static_cast<size_t>(img->size) == want.size());
    FUZZ_CHECK(std::memcmp(img->pixels, want.data(), want.size()) == 0);
    FUZZ_CHECK(result == reference_load_result(want));
    vexa_free(img);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t n)
{
    silent_streams quiet;
    const std::string input(reinterpret_cast<const char*>(data), n);
    const std::string want = reference_pack_text(input);
    check(input, want);
    if (n > 0) {
        const size_t into = data[0] % (n + 1);  // input bytes in the first buffer
        check(std::string(FIRST_READ - into, '\n') + input, want);
    }
    FUZZ_CHECK(quiet.err.empty());
    return 0;
}
