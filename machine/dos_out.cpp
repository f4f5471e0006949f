/*
 * Text sent to either standard stream is translated to DOS line ends in that stream's fixed
 * buffer, then handed to a sink or the host descriptor. Each printing call raises the stream's
 * count of calls under way on entry and lowers it on exit, and the bytes leave when the count
 * returns to zero or the buffer fills. A hold is the same count raised without printing, so prints
 * inside it gather. Write failures are remembered per stream, while failures of file services
 * travel as result values that can be turned into a line of text or reported on standard error.
 */
#include "dos_out.h"

#include "host_file.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t BUF_BYTES = 4096;

struct out_stream {
    int fd;
    plat_sink sink;
    void* ctx;
    bool failed;
    int32_t held;         // calls and holds under way; the bytes go out when the last ends
    int32_t used;
    uint8_t buf[BUF_BYTES];
};

// The order matters: pick takes index 0 for standard output and 1 for standard error.
out_stream streams[2] = {
    {HOST_STDOUT, nullptr, nullptr, false, 0, 0, {}},
    {HOST_STDERR, nullptr, nullptr, false, 0, 0, {}},
};

void drain(out_stream& s)
{
    if (s.used == 0)
        return;
    int32_t w = s.sink ? s.sink(s.ctx, s.buf, s.used) : host_write(s.fd, s.buf, s.used);
    // A short count is a failure too. The mark stays until plat_set_sink clears it, so a later
    // good write does not hide an earlier loss.
    if (w != s.used)
        s.failed = true;
    // Emptied even after a failure: put_byte and put_text rely on drain to make room, and put_text
    // would loop forever on a full buffer.
    s.used = 0;
}

out_stream& pick(plat_stream stream) { return streams[stream == PLAT_STDERR ? 1 : 0]; }

// The start of a call that prints: the first of them writes out what the C
// library's stream of the same name holds, which was printed before.
out_stream& enter(plat_stream stream)
{
    out_stream& s = pick(stream);
    // Only the outermost call flushes the C library's stream; prints inside a hold find the count
    // above zero and skip it.
    if (s.held++ == 0)
        std::fflush(stream == PLAT_STDERR ? stderr : stdout);
    return s;
}

// Its end: the last call under way writes out what they printed.
void leave(out_stream& s)
{
    // With a hold the count is 1; a print takes it to 2 and back to 1, writing nothing, and the
    // release brings it to 0 and drains.
    if (--s.held == 0)
        drain(s);
}

inline void put_byte(out_stream& s, uint8_t b)
{
    if (s.used == BUF_BYTES)
        drain(s);
    s.buf[s.used++] = b;
}

inline void put_char(out_stream& s, char c)
{
    if (c == '\n')
        put_byte(s, '\r');
    put_byte(s, static_cast<uint8_t>(c));
}

// Copies the bytes up to each newline in one piece, then its CR LF.
void put_text(out_stream& s, const char* text, int32_t n)
{
    while (n > 0) {
        const void* nl = std::memchr(text, '\n', static_cast<size_t>(n));
        int32_t run = nl ? static_cast<int32_t>(static_cast<const char*>(nl) - text) : n;
        for (int32_t left = run; left > 0;) {
            if (s.used == BUF_BYTES)
                drain(s);
            // With 4090 bytes used and a run of 10, the first part is 6; the buffer is then
            // drained and the remaining 4 start the next one.
            int32_t part = BUF_BYTES - s.used < left ? BUF_BYTES - s.used : left;
            std::memcpy(s.buf + s.used, text, static_cast<size_t>(part));
            s.used += part;
            text += part;
            left -= part;
        }
        n -= run;
        if (nl != nullptr) {
            put_char(s, '\n');
            ++text;
            --n;
        }
    }
}

// What a hold that was never let go of gathered goes out at exit.
bool exit_hook = false;

void flush_at_exit()
{
    // Drains directly, whatever the hold count still is.
    drain(pick(PLAT_STDOUT));
    drain(pick(PLAT_STDERR));
}

// One call's text, written out by its end.
void print_text(plat_stream stream, const char* text, int32_t n)
{
    out_stream& s = enter(stream);
    put_text(s, text, n);
    leave(s);
}

const char* failure_phrase(plat_failure what)
{
    switch (what) {
    case PLAT_CANNOT_OPEN:
        return "cannot open";
    case PLAT_WRITE_ERROR:
        return "write error";
    case PLAT_CANNOT_OPEN_SCREEN:
        return "cannot open screen";
    case PLAT_CANNOT_CREATE_SCREEN:
        return "cannot create screen";
    case PLAT_CANNOT_MAP_SCREEN:
        return "cannot map screen";
    }
    return "cannot use";
}

}  // namespace

void plat_putc(plat_stream stream, char c)
{
    out_stream& s = enter(stream);
    put_char(s, c);
    leave(s);
}

void plat_puts(plat_stream stream, const char* text)
{
    print_text(stream, text, static_cast<int32_t>(std::strlen(text)));
}

void plat_write(plat_stream stream, const char* text, int32_t n)
{
    print_text(stream, text, n);
}

void plat_printf(plat_stream stream, const char* fmt, ...)
{
    char small[512];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (n < 0)
        return;
    // Length 511 still fits with its NUL; 512 goes to the heap.
    if (static_cast<size_t>(n) < sizeof small) {
        print_text(stream, small, n);
        return;
    }
    // A message longer than the local buffer (a very long file name).
    char* big = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
    if (big == nullptr)
        return;
    // The first vsnprintf used up the argument list, so it must be started again.
    va_start(ap, fmt);
    std::vsnprintf(big, static_cast<size_t>(n) + 1, fmt, ap);
    va_end(ap);
    print_text(stream, big, n);
    std::free(big);
}

void plat_report(plat_failure what, const char* name, const char* why)
{
    const char* phrase = failure_phrase(what);
    if (why != nullptr)
        plat_printf(PLAT_STDERR, "%s %s: %s\n", phrase, name, why);
    else
        plat_printf(PLAT_STDERR, "%s %s\n", phrase, name);
}

void plat_hold(plat_stream stream)
{
    // Registered once, however many holds follow.
    if (!exit_hook) {
        exit_hook = true;
        std::atexit(flush_at_exit);
    }
    enter(stream);
}

void plat_release(plat_stream stream)
{
    out_stream& s = pick(stream);
    // A release without a hold is ignored, which keeps the count from going negative.
    if (s.held > 0)
        leave(s);
}

int16_t plat_flush(plat_stream stream)
{
    out_stream& s = pick(stream);
    // Writes out at once, even inside a hold, and leaves the hold in place.
    drain(s);
    return s.failed ? 0 : 1;
}

void plat_set_sink(plat_stream stream, plat_sink sink, void* ctx)
{
    out_stream& s = pick(stream);
    // Bytes already buffered go to the old destination before the switch.
    drain(s);
    s.sink = sink;
    s.ctx = ctx;
    s.failed = false;
}

plat_result plat_failed(plat_status status, const char* name, int err)
{
    plat_result r;
    r.status = status;
    r.name = name;
    r.err = err;
    return r;
}

const char* plat_result_reason(const plat_result& r) { return r.err != 0 ? std::strerror(r.err) : nullptr; }

int32_t plat_result_text(const plat_result& r, char* out, int32_t size)
{
    // With no room, snprintf writes nothing but still returns the full length.
    const size_t room = size > 0 ? static_cast<size_t>(size) : 0;
    const char* name = r.name != nullptr ? r.name : "";
    const char* phrase = nullptr;
    switch (r.status) {
    case plat_status::ok:
        return std::snprintf(out, room, "%s", "");
    case plat_status::cannot_open:
        phrase = "cannot open";
        break;
    case plat_status::cannot_read:
        phrase = "cannot read";
        break;
    case plat_status::write_error:
        phrase = "write error";
        break;
    case plat_status::wrong_length:
        return std::snprintf(out, room, "%s is %ld bytes, the length of no vexa image", name, static_cast<long>(r.length));
    }
    const char* why = plat_result_reason(r);
    if (why != nullptr)
        return std::snprintf(out, room, "%s %s: %s", phrase, name, why);
    return std::snprintf(out, room, "%s %s", phrase, name);
}

void plat_report_result(const plat_result& r)
{
    if (r.status == plat_status::cannot_open)
        plat_report(PLAT_CANNOT_OPEN, r.name);
    else if (r.status == plat_status::write_error)
        plat_report(PLAT_WRITE_ERROR, r.name);
}
