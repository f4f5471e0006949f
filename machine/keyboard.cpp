#include "keyboard.h"

#include <cstring>

#include "dos_out.h"
#include "host_term.h"
#include "key_decode.h"

namespace {

constexpr int QUEUE_KEYS = PLAT_KBD_QUEUE_KEYS;
constexpr int32_t BYTE_ROOM = PLAT_KBD_BYTE_ROOM;
constexpr int SEQUENCE_WAIT_MS = 40;   // how long the rest of an escape sequence may take

enum { UNTRIED, OPEN, NO_TERMINAL };

void no_terminal(plat_kbd* k, const char* name, const char* why)
{
    k->state = NO_TERMINAL;
    if (!k->told)
        plat_printf(PLAT_STDERR, "no terminal for key input (%s: %s)\n", name, why);
    k->told = true;
}

bool ensure_open(plat_kbd* k)
{
    if (k->state == UNTRIED) {
        const char* name = "";
        const char* why = "";
        if (k->desc.open(k->desc.user, &name, &why))
            k->state = OPEN;
        else
            no_terminal(k, name, why);
    }
    return k->state == OPEN;
}

// Takes in what the terminal has sent, waiting up to timeout_ms (-1: until
// something comes).  Leaves the bytes in the terminal while the key buffer
// is full, so that no key is lost.  A terminal that has ended (hung up or
// closed) will send no more keys.
void read_terminal(plat_kbd* k, int32_t timeout_ms)
{
    if (k->state != OPEN || k->byte_count == BYTE_ROOM || k->queue_count > QUEUE_KEYS - 2)
        return;
    const int32_t got = k->desc.read(k->desc.user, k->bytes + k->byte_count, BYTE_ROOM - k->byte_count, timeout_ms);
    if (got > 0)
        k->byte_count += got;
    else if (got < 0)
        k->state = NO_TERMINAL;
}

void push_key(plat_kbd* k, uint16_t key)
{
    if (k->queue_count == QUEUE_KEYS)
        return;   // cannot happen: read_terminal keeps room for one decoded character
    k->queue[(k->queue_head + k->queue_count) % QUEUE_KEYS] = key;
    ++k->queue_count;
}

void decode(plat_kbd* k, int16_t complete)
{
    while (k->byte_count > 0 && k->queue_count <= QUEUE_KEYS - 2) {
        plat_keys keys;
        const int32_t used = plat_key_decode(k->bytes, k->byte_count, complete, &keys);
        if (used == 0)
            return;
        for (int16_t i = 0; i < keys.count; ++i)
            push_key(k, keys.key[i]);
        k->byte_count -= used;
        std::memmove(k->bytes, k->bytes + used, static_cast<size_t>(k->byte_count));
    }
}

// Brings the keys that the terminal has sent into the buffer; with wait,
// until there is at least one key or no terminal.
void gather(plat_kbd* k, bool wait)
{
    for (;;) {
        read_terminal(k, wait && k->queue_count == 0 ? -1 : 0);
        decode(k, 0);
        // What is left is the start of a sequence: give the rest a moment.
        while (k->byte_count > 0 && k->queue_count <= QUEUE_KEYS - 2) {
            const int32_t before = k->byte_count;
            read_terminal(k, SEQUENCE_WAIT_MS);
            decode(k, k->byte_count == before ? 1 : 0);
        }
        if (!wait || k->queue_count > 0 || k->state != OPEN)
            return;
    }
}

uint16_t pop_key(plat_kbd* k)
{
    const uint16_t key = k->queue[k->queue_head];
    k->queue_head = (k->queue_head + 1) % QUEUE_KEYS;
    --k->queue_count;
    return key;
}

// The key as the standard functions (00h, 01h) and the console report it.
inline uint16_t standard(uint16_t key)
{
    if (plat_lo(key) == PLAT_GREY && plat_hi(key) != 0)
        return static_cast<uint16_t>(key & 0xFF00);
    return key;
}

int16_t term_open(void*, const char** name, const char** why) { return host_term_open(name, why) ? 1 : 0; }
int32_t term_read(void*, uint8_t* buf, int32_t n, int32_t timeout_ms) { return host_term_read(buf, n, timeout_ms); }
void term_close(void*) { host_term_close(); }

plat_kbd* machine_keyboard()
{
    static plat_kbd k = [] {
        plat_kbd made;
        const plat_kbd_desc desc = plat_kbd_host_terminal();
        plat_kbd_init(&made, &desc);
        return made;
    }();
    return &k;
}

}  // namespace

plat_kbd_desc plat_kbd_host_terminal() { return {term_open, term_read, term_close, nullptr}; }

void plat_kbd_init(plat_kbd* k, const plat_kbd_desc* desc)
{
    k->desc = *desc;
    k->state = UNTRIED;
    k->told = false;
    k->byte_count = 0;
    k->queue_head = 0;
    k->queue_count = 0;
    k->pending_scan = -1;
}

void plat_kbd_service(plat_kbd* k, plat_regs* r)
{
    k->pending_scan = -1;
    const uint8_t fn = plat_hi(r->ax);
    if (fn != 0x00 && fn != 0x01 && fn != 0x10 && fn != 0x11) {
        r->flags |= PLAT_FLAG_ZERO;
        return;
    }
    const bool waits = (fn & 0x0F) == 0;
    const bool extended = (fn & 0x10) != 0;
    if (ensure_open(k))
        gather(k, waits);
    if (k->queue_count == 0) {
        // Only a waiting function without a terminal comes here with
        // nothing: the carry flag says so, apart from every key word.
        if (waits) {
            r->ax = 0;
            r->flags |= PLAT_FLAG_CARRY;
        }
        r->flags |= PLAT_FLAG_ZERO;
        return;
    }
    const uint16_t key = waits ? pop_key(k) : k->queue[k->queue_head];
    r->ax = extended ? key : standard(key);
    r->flags &= static_cast<uint16_t>(~PLAT_FLAG_ZERO);
    if (waits)
        r->flags &= static_cast<uint16_t>(~PLAT_FLAG_CARRY);
}

int16_t plat_kbd_getch(plat_kbd* k)
{
    if (k->pending_scan >= 0) {
        const int16_t scan = k->pending_scan;
        k->pending_scan = -1;
        return scan;
    }
    if (ensure_open(k))
        gather(k, true);
    if (k->queue_count == 0)
        return -1;
    const uint16_t key = standard(pop_key(k));
    if (plat_lo(key) == 0)
        k->pending_scan = plat_hi(key);
    return plat_lo(key);
}

void plat_kbd_close(plat_kbd* k)
{
    if (k->state == OPEN)
        k->desc.close(k->desc.user);
    k->state = UNTRIED;
    k->byte_count = 0;
    k->queue_head = 0;
    k->queue_count = 0;
    k->pending_scan = -1;
}

void plat_keyboard_service(plat_regs* r) { plat_kbd_service(machine_keyboard(), r); }
int16_t plat_keyboard_getch() { return plat_kbd_getch(machine_keyboard()); }
void plat_keyboard_close() { plat_kbd_close(machine_keyboard()); }

void plat_int16(plat_regs* r) { plat_keyboard_service(r); }
int16_t plat_console_getch() { return plat_keyboard_getch(); }
