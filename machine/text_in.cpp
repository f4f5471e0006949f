#include "text_in.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "host_file.h"

namespace {
constexpr int32_t CHUNK = PLAT_TEXT_CHUNK;
constexpr char CTRL_Z = 0x1A;

// Reads after the first fill whole pages (the kernel copies into those
// fastest).
constexpr size_t PAGE = 4096;
static_assert(static_cast<size_t>(PLAT_TEXT_ROOM) == CHUNK + PAGE);

// The reader at the start of a file: its first read goes to the start of
// the room, which for plat_text_open's reader lies right behind the record,
// so that a small file shares the record's block; later ones go to the
// page-aligned buffer.
void start(plat_text_in* in, int fd)
{
    const auto room = reinterpret_cast<uintptr_t>(in->room);
    in->aligned = reinterpret_cast<char*>((room + PAGE - 1) / PAGE * PAGE);
    in->buf = in->room;
    in->fd = fd;
    in->ended = false;
    in->pos = 0;
    in->len = 0;
}
}  // namespace

plat_text_in* plat_text_open(const char* name)
{
    int fd = host_open_read(name);
    if (fd < 0)
        return nullptr;
    void* block = std::malloc(sizeof(plat_text_in) + PLAT_TEXT_ROOM);
    if (block == nullptr) {
        host_close(fd);
        return nullptr;
    }
    auto* in = static_cast<plat_text_in*>(block);
    plat_text_init(in);
    in->room = reinterpret_cast<char*>(in + 1);
    start(in, fd);
    return in;
}

void plat_text_init(plat_text_in* in)
{
    in->room = nullptr;
    in->own_room = false;
    in->buf = nullptr;
    in->aligned = nullptr;
    in->fd = -1;
    in->ended = true;
    in->pos = 0;
    in->len = 0;
}

int16_t plat_text_open_in(plat_text_in* in, const char* name)
{
    plat_text_end(in);
    int fd = host_open_read(name);
    if (fd < 0)
        return 0;
    if (in->room == nullptr) {
        in->room = static_cast<char*>(std::malloc(PLAT_TEXT_ROOM));
        if (in->room == nullptr) {
            host_close(fd);
            return 0;
        }
        in->own_room = true;
    }
    start(in, fd);
    return 1;
}

void plat_text_end(plat_text_in* in)
{
    if (in->fd >= 0)
        host_close(in->fd);
    in->fd = -1;
    in->ended = true;
    in->pos = 0;
    in->len = 0;
}

void plat_text_done(plat_text_in* in)
{
    plat_text_end(in);
    if (in->own_room)
        std::free(in->room);
    plat_text_init(in);
}

namespace {

// The length of the run of ordinary bytes at src, at most n: the bytes up to
// the first newline, carriage return or Ctrl-Z.  memchr passes over ordinary
// bytes many at a time.
int32_t stop_at(const char* src, int32_t n)
{
    constexpr char SPECIAL[] = {'\n', '\r', CTRL_Z};
    for (char special : SPECIAL) {
        const void* hit = std::memchr(src, special, static_cast<size_t>(n));
        if (hit != nullptr)
            n = static_cast<int32_t>(static_cast<const char*>(hit) - src);
    }
    return n;
}

constexpr char LF = '\n';
constexpr char CR = '\r';

// Eight bytes as one word, in the host's byte order: two such words are equal
// when their bytes are, on any host.
uint64_t load8(const char* p)
{
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Long runs of each pattern, compared with memcmp (which the C library does
// many bytes an instruction) before the rest goes eight bytes a step.
constexpr int32_t BLOCK = 4096;

template <char A, char B>
constexpr std::array<char, BLOCK> repeated()
{
    std::array<char, BLOCK> t{};
    for (int32_t i = 0; i < BLOCK; ++i)
        t[static_cast<size_t>(i)] = i % 2 == 0 ? A : B;
    return t;
}

constexpr std::array<char, BLOCK> LF_LF = repeated<LF, LF>();
constexpr std::array<char, BLOCK> CR_LF = repeated<CR, LF>();
constexpr std::array<char, BLOCK> LF_CR = repeated<LF, CR>();

// Passes over a run of line ends that repeats the pattern of its first two
// bytes (LF LF, CR LF or LF CR), a block and then 8 bytes a step, and returns
// where the pattern stops; p itself when fewer than 8 bytes follow or p does
// not start such a run.
const char* skip_pattern(const char* p, const char* end)
{
    if (end - p < 8 || (p[0] != LF && p[0] != CR) || (p[1] != LF && p[1] != CR) || (p[0] == CR && p[1] == CR))
        return p;
    const char* block = p[0] == CR ? CR_LF.data() : p[1] == CR ? LF_CR.data() : LF_LF.data();
    while (end - p >= BLOCK && std::memcmp(p, block, BLOCK) == 0)
        p += BLOCK;
    const uint64_t pat = load8(block);
    while (end - p >= 8 && load8(p) == pat)
        p += 8;
    return p;
}

bool refill(plat_text_in* in)
{
    if (in->ended)
        return false;
    // The first read goes to the start of the block, which a small file
    // then shares with the record; later ones to the page-aligned buffer.
    if (in->buf != in->aligned && in->len > 0)
        in->buf = in->aligned;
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
        int32_t i = stop_at(src, run);
        std::memcpy(buf + taken, src, static_cast<size_t>(i));
        taken += i;
        in->pos += i;
        if (i == run)
            continue;
        char c = src[i];
        ++in->pos;
        if (c == '\r') {
            // A CR LF line end is taken at once as its newline.
            if (in->pos == in->len || in->buf[in->pos] != '\n')
                continue;
            ++in->pos;
            c = '\n';
        }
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
    // The common case first: the next line has text.
    if (in->pos < in->len && in->buf[in->pos] != LF && in->buf[in->pos] != CR)
        return;
    for (;;) {
        if (in->pos == in->len && !refill(in))
            return;
        const char* p = in->buf + in->pos;
        const char* end = in->buf + in->len;
        // Runs of LF or of CR LF many bytes at a time while they last; any
        // other mix of the two byte by byte.
        while (p < end && (*p == LF || *p == CR)) {
            const char* q = skip_pattern(p, end);
            p = q != p ? q : p + 1;
        }
        in->pos = static_cast<int32_t>(p - in->buf);
        if (p < end)
            return;
    }
}

const char* plat_text_peek(plat_text_in* in, int32_t* n)
{
    if (in->pos == in->len && !refill(in)) {
        *n = 0;
        return in->buf;
    }
    *n = in->len - in->pos;
    return in->buf + in->pos;
}

void plat_text_take(plat_text_in* in, int32_t n) { in->pos += n; }

void plat_text_close(plat_text_in* in)
{
    if (in == nullptr)
        return;
    plat_text_end(in);
    std::free(in);
}
