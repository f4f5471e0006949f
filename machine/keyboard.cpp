#include "keyboard.h"

#include <cstring>

#include "dos_out.h"
#include "host_term.h"
#include "key_decode.h"

namespace {

constexpr int QUEUE_KEYS = 16;
constexpr int32_t BYTE_ROOM = 64;
constexpr int SEQUENCE_WAIT_MS = 40;   // how long the rest of an escape sequence may take

enum { UNTRIED, OPEN, NO_TERMINAL };
int state = UNTRIED;
bool told = false;

uint8_t bytes[BYTE_ROOM];   // terminal bytes not yet decoded
int32_t byte_count = 0;
uint16_t queue[QUEUE_KEYS];
int queue_head = 0;
int queue_count = 0;
int16_t pending_scan = -1;  // the second half of a key that a console read began

void no_terminal(const char* name, const char* why)
{
    state = NO_TERMINAL;
    if (!told)
        plat_printf(PLAT_STDERR, "no terminal for key input (%s: %s)\n", name, why);
    told = true;
}

bool ensure_open()
{
    if (state == UNTRIED) {
        const char* name = "";
        const char* why = "";
        if (host_term_open(&name, &why))
            state = OPEN;
        else
            no_terminal(name, why);
    }
    return state == OPEN;
}

// Takes in what the terminal has sent, waiting up to timeout_ms (-1: until
// something comes).  Leaves the bytes in the terminal while the key buffer
// is full, so that no key is lost.  A terminal that has ended (hung up or
// closed) will send no more keys.
void read_terminal(int32_t timeout_ms)
{
    if (state != OPEN || byte_count == BYTE_ROOM || queue_count > QUEUE_KEYS - 2)
        return;
    const int32_t got = host_term_read(bytes + byte_count, BYTE_ROOM - byte_count, timeout_ms);
    if (got > 0)
        byte_count += got;
    else if (got < 0)
        state = NO_TERMINAL;
}

void push_key(uint16_t key)
{
    if (queue_count == QUEUE_KEYS)
        return;   // cannot happen: read_terminal keeps room for one decoded character
    queue[(queue_head + queue_count) % QUEUE_KEYS] = key;
    ++queue_count;
}

void decode(int16_t complete)
{
    while (byte_count > 0 && queue_count <= QUEUE_KEYS - 2) {
        plat_keys keys;
        const int32_t used = plat_key_decode(bytes, byte_count, complete, &keys);
        if (used == 0)
            return;
        for (int16_t i = 0; i < keys.count; ++i)
            push_key(keys.key[i]);
        byte_count -= used;
        std::memmove(bytes, bytes + used, static_cast<size_t>(byte_count));
    }
}

// Brings the keys that the terminal has sent into the buffer; with wait,
// until there is at least one key or no terminal.
void gather(bool wait)
{
    for (;;) {
        read_terminal(wait && queue_count == 0 ? -1 : 0);
        decode(0);
        // What is left is the start of a sequence: give the rest a moment.
        while (byte_count > 0 && queue_count <= QUEUE_KEYS - 2) {
            const int32_t before = byte_count;
            read_terminal(SEQUENCE_WAIT_MS);
            decode(byte_count == before ? 1 : 0);
        }
        if (!wait || queue_count > 0 || state != OPEN)
            return;
    }
}

uint16_t pop_key()
{
    const uint16_t key = queue[queue_head];
    queue_head = (queue_head + 1) % QUEUE_KEYS;
    --queue_count;
    return key;
}

// The key as the standard functions (00h, 01h) and the console report it.
inline uint16_t standard(uint16_t key)
{
    if (plat_lo(key) == PLAT_GREY && plat_hi(key) != 0)
        return static_cast<uint16_t>(key & 0xFF00);
    return key;
}

plat_service int16 = nullptr;
int16_t (*getch_fn)() = nullptr;

}  // namespace

void plat_keyboard_service(plat_regs* r)
{
    pending_scan = -1;
    const uint8_t fn = plat_hi(r->ax);
    if (fn != 0x00 && fn != 0x01 && fn != 0x10 && fn != 0x11) {
        r->flags |= PLAT_FLAG_ZERO;
        return;
    }
    const bool waits = (fn & 0x0F) == 0;
    const bool extended = (fn & 0x10) != 0;
    if (ensure_open())
        gather(waits);
    if (queue_count == 0) {
        // Only a waiting function without a terminal comes here with
        // nothing: the carry flag says so, apart from every key word.
        if (waits) {
            r->ax = 0;
            r->flags |= PLAT_FLAG_CARRY;
        }
        r->flags |= PLAT_FLAG_ZERO;
        return;
    }
    const uint16_t key = waits ? pop_key() : queue[queue_head];
    r->ax = extended ? key : standard(key);
    r->flags &= static_cast<uint16_t>(~PLAT_FLAG_ZERO);
    if (waits)
        r->flags &= static_cast<uint16_t>(~PLAT_FLAG_CARRY);
}

int16_t plat_keyboard_getch()
{
    if (pending_scan >= 0) {
        const int16_t scan = pending_scan;
        pending_scan = -1;
        return scan;
    }
    if (ensure_open())
        gather(true);
    if (queue_count == 0)
        return -1;
    const uint16_t key = standard(pop_key());
    if (plat_lo(key) == 0)
        pending_scan = plat_hi(key);
    return plat_lo(key);
}

void plat_keyboard_close()
{
    if (state == OPEN)
        host_term_close();
    state = UNTRIED;
    byte_count = 0;
    queue_head = 0;
    queue_count = 0;
    pending_scan = -1;
}

void plat_int16(plat_regs* r) { (int16 != nullptr ? int16 : plat_keyboard_service)(r); }

int16_t plat_console_getch() { return (getch_fn != nullptr ? getch_fn : plat_keyboard_getch)(); }

void plat_set_int16(plat_service service) { int16 = service; }

void plat_set_console_getch(int16_t (*getch)()) { getch_fn = getch; }
