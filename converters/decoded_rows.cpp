/*
 * Takes a whole file into memory for the decoders and words their refusals. decoded_read_all grows
 * its buffer and has decoded_read_up_to fill it, with one running count shared between them.
 */
#include "decoded_rows.h"

#include <cerrno>
#include <string>

#include "read_limits.h"

bool decoded_read_up_to(const decoded_read_fn& read, const char* name, uint8_t* buf, std::size_t want,
                        std::size_t* have, read_result* r)
{
    while (*have < want) {
        // Cleared first, so that a reason found after a failed read is not left over from an
        // earlier call.
        errno = 0;
        const int32_t got = read(buf + *have, static_cast<int32_t>(want - *have));
        if (got < 0) {
            // Kept before read_failed runs, which could change errno.
            const int err = errno;
            *r = read_failed(read_status::cannot_read, name);
            r->err = err;
            return false;
        }
        if (got == 0)
            break;
        *have += static_cast<std::size_t>(got);
    }
    return true;
}

bool decoded_read_all(const decoded_read_fn& read, const char* name, std::vector<uint8_t>* bytes, read_result* r)
{
    constexpr std::size_t CHUNK = 1 << 16;
    bytes->clear();
    std::size_t have = 0;
    for (;;) {
        if (bytes->size() >= READ_MAX_MEMORY) {
            *r = read_too_much_memory(name);
            return false;
        }
        bytes->resize(bytes->size() + CHUNK);
        if (!decoded_read_up_to(read, name, bytes->data(), bytes->size(), &have, r))
            return false;
        // A buffer left short means the source ended: 70000 bytes fill 65536, then leave 131072
        // part full, and the resize below trims it to 70000.
        if (have < bytes->size())  // the end
            break;
    }
    bytes->resize(have);
    return true;
}

void decoded_set_reason(read_result* r, const char* reason)
{
    std::string line = reason != nullptr ? reason : "";
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    while (!line.empty() && (line.back() == ' ' || line.back() == '.'))
        line.pop_back();
    read_set_detail(r, "%s", line.empty() ? "it cannot be read" : line.c_str());
}

read_result decoded_no_frame(const char* name, uint32_t frames, uint32_t asked)
{
    read_result r = read_failed(read_status::no_such_frame, name);
    r.value = frames;
    r.x = asked;
    return r;
}
