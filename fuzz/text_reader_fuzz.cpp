// The text picture reader on arbitrary bytes, against a model of its rules.
// (That every printed picture reads back is text_roundtrip_fuzz.)
#include <cstring>
#include <string>

#include "fuzz_io.h"
#include "vexa.h"

namespace {

FUZZ_UNTRACED int level_of(uint8_t c)
{
    switch (c) {
    case ' ': return 0;
    case '.': return 1;
    case '/': return 2;
    case '%': return 3;
    default: return 0;
    }
}

// Packs the bytes as the reader must: CR dropped, Ctrl-Z ends, pieces of at
// most 127 characters ending after a newline, groups while p + 1 < L with L
// the number of characters in the piece before its first NUL byte,
// everything from there on level 0.  It stops where the picture is full, as
// the reader does: the bytes behind it cannot change what is packed.
FUZZ_UNTRACED std::string model(const uint8_t* data, size_t n)
{
    std::string packed;
    packed.reserve(576);
    char piece[127];
    size_t at = 0;
    bool ended = false;
    while (!ended && packed.size() < 576) {
        size_t taken = 0;
        while (taken < sizeof piece) {
            if (at == n || data[at] == 0x1A) {
                ended = true;
                break;
            }
            const auto c = static_cast<char>(data[at++]);
            if (c == '\r')
                continue;
            piece[taken++] = c;
            if (c == '\n')
                break;
        }
        const void* nul = std::memchr(piece, '\0', taken);
        const size_t len = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - piece) : taken;
        for (size_t p = 0; p + 1 < len && packed.size() < 576; p += 4) {
            int v = 0;
            for (size_t k = 0; k < 4; ++k) {
                size_t pos = p + k;
                int level = pos < len ? level_of(static_cast<uint8_t>(piece[pos])) : 0;
                v |= level << (2 * k);
            }
            packed += static_cast<char>(v);
        }
    }
    return packed;
}

}  // namespace

extern "C" FUZZ_UNTRACED int LLVMFuzzerTestOneInput(const uint8_t* data, size_t n)
{
    silent_streams quiet;
    write_scratch(data, n);
    vexa_image* img = vexa_new();
    FUZZ_CHECK(img != nullptr);
    plat_result r;
    const int16_t result = vexa_load_text_using(img, scratch_path().c_str(), text_reader(), &r);
    std::string want = model(data, n);
    FUZZ_CHECK(img->size >= 0 && img->size <= VEXA_MAX_BYTES);
    FUZZ_CHECK(static_cast<size_t>(img->size) == want.size());
    FUZZ_CHECK(std::memcmp(img->pixels, want.data(), want.size()) == 0);
    bool table_size = img->size == 576 || img->size == 256 || img->size == 384;
    FUZZ_CHECK(result == (table_size ? 1 : 0));
    FUZZ_CHECK(r.status == (table_size ? plat_status::ok : plat_status::wrong_length));
    FUZZ_CHECK(r.length == (table_size ? -1 : img->size));
    FUZZ_CHECK(quiet.err.empty());

    vexa_free(img);
    return 0;
}
