#include "support/text_reference.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t LINE_BYTES = 128;
constexpr std::size_t MAX_BYTES = 576;
constexpr int END = -1;

// The file as a DOS text stream hands it out: one character at a time,
// every carriage return dropped, and nothing more from a Ctrl-Z on.
class text_stream {
public:
    explicit text_stream(const std::string& file) : file_(file) {}

    int next()
    {
        while (at_ < file_.size()) {
            const auto c = static_cast<unsigned char>(file_[at_++]);
            if (c == 0x1A) {
                at_ = file_.size();
                return END;
            }
            if (c != '\r')
                return c;
        }
        return END;
    }

private:
    const std::string& file_;
    std::size_t at_ = 0;
};

// fgets(buf, limit, stream): characters up to and with a newline, or
// limit - 1 of them, or up to the end, then a NUL.  The number taken; 0 at
// the end of the input, the buffer then as it was.
std::size_t read_line(text_stream& in, unsigned char* buf, std::size_t limit)
{
    std::size_t taken = 0;
    while (taken < limit - 1) {
        const int c = in.next();
        if (c == END)
            break;
        buf[taken++] = static_cast<unsigned char>(c);
        if (c == '\n')
            break;
    }
    if (taken > 0)
        buf[taken] = '\0';
    return taken;
}

int level_of(unsigned char c)
{
    switch (c) {
    case ' ': return 0;
    case '.': return 1;
    case '/': return 2;
    case '%': return 3;
    default: return 0;  // every other byte, the newline and NUL among them
    }
}

}  // namespace

std::string reference_pack_text(const std::string& file)
{
    text_stream in(file);
    // One buffer for every line, as the reader has it: a line leaves its
    // bytes behind for the shorter lines after it.  It starts full of
    // level-3 characters, so that a byte read from where no line has
    // written shows.
    unsigned char line[LINE_BYTES];
    std::memset(line, '%', sizeof line);
    std::string packed;
    while (packed.size() < MAX_BYTES) {
        if (read_line(in, line, LINE_BYTES) == 0)
            break;
        const std::size_t L = std::strlen(reinterpret_cast<const char*>(line));
        for (std::size_t p = 0; p + 1 < L; p += 4) {
            unsigned v = 0;
            for (std::size_t k = 0; k < 4; ++k) {
                // The byte one past the terminating NUL (only a group that
                // starts at L - 2 reaches it) is level 0, whatever the
                // buffer holds there: what followed a NUL on this line, an
                // earlier line's leftover, or the starting fill.
                const std::size_t pos = p + k;
                const int level = pos == L + 1 ? 0 : level_of(line[pos]);
                v |= static_cast<unsigned>(level) << (2 * k);
            }
            packed += static_cast<char>(v);
            if (packed.size() == MAX_BYTES)
                break;
        }
    }
    return packed;
}

int reference_load_result(const std::string& packed)
{
    return packed.size() == 576 || packed.size() == 256 || packed.size() == 384 ? 1 : 0;
}
