// Far addresses on the host: two small tables stand in for the machine's
// segments, one of routines and one of the program's data blocks.
#include "bios.h"

namespace {

constexpr uint16_t CODE_SEG = 0xE000;   // where the host's service routines "live"
constexpr uint16_t CODE_STEP = 0x10;    // one routine per paragraph
constexpr int MAX_ROUTINES = 16;

plat_service routines[MAX_ROUTINES];
int routine_count = 0;

constexpr uint16_t DATA_START = 0x0100;
constexpr int MAX_BLOCKS = 8;

struct data_block {
    uint8_t* base;
    uint16_t off;
    uint16_t bytes;
};
data_block blocks[MAX_BLOCKS];
int block_count = 0;
uint32_t data_next = DATA_START;   // first free offset, 32-bit so that a full segment shows

}  // namespace

plat_far plat_far_code(plat_service routine)
{
    if (routine == nullptr)
        return 0;
    for (int i = 0; i < routine_count; ++i) {
        if (routines[i] == routine)
            return plat_far_of(CODE_SEG, static_cast<uint16_t>((i + 1) * CODE_STEP));
    }
    if (routine_count == MAX_ROUTINES)
        return 0;
    routines[routine_count++] = routine;
    return plat_far_of(CODE_SEG, static_cast<uint16_t>(routine_count * CODE_STEP));
}

int16_t plat_far_call(plat_far addr, plat_regs* r)
{
    if (plat_far_seg(addr) != CODE_SEG || plat_far_off(addr) % CODE_STEP != 0)
        return 0;
    const int index = plat_far_off(addr) / CODE_STEP - 1;
    if (index < 0 || index >= routine_count)
        return 0;
    routines[index](r);
    return 1;
}

plat_far plat_far_data(void* block, uint16_t bytes)
{
    auto* base = static_cast<uint8_t*>(block);
    for (int i = 0; i < block_count; ++i) {
        if (blocks[i].base == base && blocks[i].bytes >= bytes)
            return plat_far_of(PLAT_DATA_SEG, blocks[i].off);
    }
    if (block == nullptr || block_count == MAX_BLOCKS || data_next + bytes > 0x10000u)
        return 0;
    data_block& b = blocks[block_count++];
    b.base = base;
    b.off = static_cast<uint16_t>(data_next);
    b.bytes = bytes;
    data_next = (data_next + bytes + 15u) & ~15u;
    return plat_far_of(PLAT_DATA_SEG, b.off);
}

uint8_t* plat_far_mem(uint16_t seg, uint16_t off, uint16_t bytes)
{
    if (seg != PLAT_DATA_SEG)
        return nullptr;
    for (int i = 0; i < block_count; ++i) {
        const data_block& b = blocks[i];
        if (off >= b.off && static_cast<uint32_t>(off) + bytes <= static_cast<uint32_t>(b.off) + b.bytes)
            return b.base + (off - b.off);
    }
    return nullptr;
}
