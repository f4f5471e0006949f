#include "text_in.h"

#include <cstdlib>
#include <cstring>

#include "host_file.h"

namespace {
constexpr int32_t CHUNK = 128 * 1024;
constexpr char CTRL_Z = 0x1A;
}  // namespace

struct plat_text_in {
    int fd;
    bool ended;     // end of file, a read error or a Ctrl-Z
    int32_t pos;    // next unread byte of buf
    int32_t len;    // bytes in buf
    char buf[CHUNK];
};

plat_text_in* plat_text_open(const char* name)
{
    int fd = host_open_read(name);
    if (fd < 0)
        return nullptr;
    auto* in = static_cast<plat_text_in*>(std::malloc(sizeof(plat_text_in)));
    if (in == nullptr) {
        host_close(fd);
        return nullptr;
    }
    in->fd = fd;
    in->ended = false;
    in->pos = 0;
    in->len = 0;
    return in;
}

namespace {

bool refill(plat_text_in* in)
{
    if (in->ended)
        return false;
    int32_t r = host_read(in->fd, in->buf, CHUNK);
    if (r <= 0) {
        in->ended = true;
        return false;
    }
    in->pos = 0;
    in->len = r;
    return true;
}

}  // namespace

int32_t plat_text_gets(plat_text_in* in, char* buf, int32_t n)
{
    int32_t taken = 0;
    while (taken < n - 1) {
        if (in->pos == in->len && !refill(in))
            break;
        // Copy a run of ordinary characters at once; stop at the bytes that
        // need a decision.
        const char* src = in->buf + in->pos;
        int32_t avail = in->len - in->pos;
        int32_t room = n - 1 - taken;
        int32_t run = avail < room ? avail : room;
        int32_t i = 0;
        while (i < run && src[i] != '\n' && src[i] != '\r' && src[i] != CTRL_Z)
            ++i;
        std::memcpy(buf + taken, src, static_cast<size_t>(i));
        taken += i;
        in->pos += i;
        if (i == run)
            continue;
        char c = src[i];
        ++in->pos;
        if (c == '\r')
            continue;
        if (c == CTRL_Z) {
            in->ended = true;
            in->pos = in->len;
            break;
        }
        buf[taken++] = '\n';
        break;
    }
    if (n > 0)
        buf[taken] = '\0';
    return taken;
}

void plat_text_skip_line_ends(plat_text_in* in)
{
    constexpr uint64_t ALL_NEWLINES = 0x0A0A0A0A0A0A0A0Aull;
    for (;;) {
        if (in->pos == in->len && !refill(in))
            return;
        const char* p = in->buf + in->pos;
        const char* end = in->buf + in->len;
        // Eight newlines at a time while they last, then byte by byte.
        while (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if (word != ALL_NEWLINES)
                break;
            p += 8;
        }
        while (p < end && (*p == '\n' || *p == '\r'))
            ++p;
        in->pos = static_cast<int32_t>(p - in->buf);
        if (p < end)
            return;
    }
}

void plat_text_close(plat_text_in* in)
{
    if (in == nullptr)
        return;
    host_close(in->fd);
    std::free(in);
}
