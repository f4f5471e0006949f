// Far addresses on the host: two small tables stand in for the machine's
// segments, one of routines and one of the program's data blocks.
#include "bios.h"

namespace {

constexpr uint16_t CODE_STEP = 0x10;      // one routine per paragraph
constexpr uint32_t DATA_START = 0x0100;

}  // namespace

// The same starting state as plat_far_table_init gives, so this table can be used without a call
// to it.
plat_far_table plat_far_machine = {{}, 0, {}, 0, DATA_START};

void plat_far_table_init(plat_far_table* t) { *t = {{}, 0, {}, 0, DATA_START}; }

// Registering the same function and user pointer again returns the address given before, so
// repeated requests use up no slots. Slot 0 gets offset 10h and slot 2 gets 30h; offset 0 never
// names a routine.
plat_far plat_far_table_code(plat_far_table* t, plat_routine fn, void* user)
{
    if (fn == nullptr)
        return 0;
    for (int i = 0; i < t->routine_count; ++i) {
        if (t->routines[i].fn == fn && t->routines[i].user == user)
            return plat_far_of(PLAT_CODE_SEG, static_cast<uint16_t>((i + 1) * CODE_STEP));
    }
    if (t->routine_count == PLAT_FAR_ROUTINES)
        return 0;
    t->routines[t->routine_count++] = {fn, user};
    return plat_far_of(PLAT_CODE_SEG, static_cast<uint16_t>(t->routine_count * CODE_STEP));
}

int16_t plat_far_table_call(plat_far_table* t, plat_far addr, plat_regs* r)
{
    if (plat_far_seg(addr) != PLAT_CODE_SEG || plat_far_off(addr) % CODE_STEP != 0)
        return 0;
    // Offset 0 passes the test for a multiple of CODE_STEP and gives index -1, which the next
    // check refuses.
    const int index = plat_far_off(addr) / CODE_STEP - 1;
    if (index < 0 || index >= t->routine_count)
        return 0;
    const plat_far_table::routine& routine = t->routines[index];
    routine.fn(routine.user, r);
    return 1;
}

plat_far plat_far_table_data(plat_far_table* t, void* block, uint16_t bytes)
{
    auto* base = static_cast<uint8_t*>(block);
    for (int i = 0; i < t->block_count; ++i) {
        // An entry at least as large is reused. A larger request for the same base falls through
        // and gets a second entry at a new offset.
        if (t->blocks[i].base == base && t->blocks[i].bytes >= bytes)
            return plat_far_of(PLAT_DATA_SEG, t->blocks[i].off);
    }
    if (block == nullptr || t->block_count == PLAT_FAR_BLOCKS || t->data_next + bytes > 0x10000u)
        return 0;
    plat_far_table::block& b = t->blocks[t->block_count++];
    b.base = base;
    b.off = static_cast<uint16_t>(t->data_next);
    b.bytes = bytes;
    // The next block starts on a 16-byte boundary: a first block of 25h bytes at 0100h ends at
    // 0125h, so the next offset is 0130h.
    t->data_next = (t->data_next + bytes + 15u) & ~15u;
    return plat_far_of(PLAT_DATA_SEG, b.off);
}

uint8_t* plat_far_table_mem(plat_far_table* t, uint16_t seg, uint16_t off, uint16_t bytes)
{
    if (seg != PLAT_DATA_SEG)
        return nullptr;
    for (int i = 0; i < t->block_count; ++i) {
        const plat_far_table::block& b = t->blocks[i];
        // The sums are 32 bits wide so that they cannot wrap: FFF0h + 20h is 10010h, not 10h. The
        // whole range must lie inside one block.
        if (off >= b.off && static_cast<uint32_t>(off) + bytes <= static_cast<uint32_t>(b.off) + b.bytes)
            return b.base + (off - b.off);
    }
    return nullptr;
}
