// The machine's firmware and system services as the screen module calls them:
// a register record handed to an interrupt service, far addresses of
// routines and data, and the console's character input.
//
// Far addresses live in a table that its owner makes (plat_far_table_init)
// and hands to the services that give out or call far addresses; the host's
// own services share one table, plat_far_machine.  The interrupt services
// here (plat_int15, plat_int16, plat_console_getch) are the host's own: the
// font service of font_service.h and the keyboard of keyboard.h, each over
// one instance that lives for the whole process.  A test makes instances of
// its own instead, or hands the screen module a service of its own
// (gr_text.h), and sees the registers that arrive.
//
// Nothing here frees a table's entries: a routine or block stays known as
// long as the table lives.
#pragma once

#include <cstdint>

// Flag bits of plat_regs::flags, at their places in the machine's FLAGS.
constexpr uint16_t PLAT_FLAG_CARRY = 0x0001;
constexpr uint16_t PLAT_FLAG_ZERO = 0x0040;

struct plat_regs {
    uint16_t ax, bx, cx, dx;
    uint16_t si, di, bp;
    uint16_t ds, es;
    uint16_t flags;
};

inline uint8_t plat_hi(uint16_t r) { return static_cast<uint8_t>(r >> 8); }
inline uint8_t plat_lo(uint16_t r) { return static_cast<uint8_t>(r); }
inline uint16_t plat_word(uint8_t hi, uint8_t lo) { return static_cast<uint16_t>(hi << 8 | lo); }

// A far address: segment in the high 16 bits, offset in the low 16 bits.
using plat_far = uint32_t;

inline plat_far plat_far_of(uint16_t seg, uint16_t off) { return static_cast<plat_far>(seg) << 16 | off; }
inline uint16_t plat_far_seg(plat_far a) { return static_cast<uint16_t>(a >> 16); }
inline uint16_t plat_far_off(plat_far a) { return static_cast<uint16_t>(a); }

// An interrupt service: it gets the registers at the call and leaves the
// registers of its return in them.
using plat_service = void (*)(plat_regs* r);

// A routine reached by a far call: the same, with the user pointer it was
// given its far address with (the service instance it belongs to).
using plat_routine = void (*)(void* user, plat_regs* r);

// The far-address table: routines in the code segment of the host's
// services, one a paragraph from PLAT_CODE_SEG:0010h on, and blocks of the
// program's data in PLAT_DATA_SEG from offset 0100h on, each block starting
// on a paragraph.
constexpr uint16_t PLAT_CODE_SEG = 0xE000;
constexpr uint16_t PLAT_DATA_SEG = 0x1000;
constexpr int PLAT_FAR_ROUTINES = 16;
constexpr int PLAT_FAR_BLOCKS = 8;

struct plat_far_table {
    struct routine {
        plat_routine fn;
        void* user;
    };
    struct block {
        uint8_t* base;
        uint16_t off;
        uint16_t bytes;
    };
    routine routines[PLAT_FAR_ROUTINES];
    int routine_count;
    block blocks[PLAT_FAR_BLOCKS];
    int block_count;
    uint32_t data_next;   // first free offset, 32-bit so that a full segment shows
};

// An empty table.
void plat_far_table_init(plat_far_table* t);

// Gives a routine (with its user pointer) a far address in the code segment;
// the same pair always gets the same address.  0 when the table of routines
// is full or fn is null.
plat_far plat_far_table_code(plat_far_table* t, plat_routine fn, void* user);

// Calls the routine at a far address.  An address that names no routine does
// nothing and returns 0; otherwise 1.
int16_t plat_far_table_call(plat_far_table* t, plat_far addr, plat_regs* r);

// Gives a block of the program's data a far address in PLAT_DATA_SEG, so
// that a service can be handed it as a segment:offset pair; the same block
// always gets the same address.  0 when the table of blocks is full, the
// segment has no room left or block is null.
plat_far plat_far_table_data(plat_far_table* t, void* block, uint16_t bytes);

// The host memory of `bytes` bytes from seg:off on, or null unless all of
// them lie inside one block given out by plat_far_table_data.
uint8_t* plat_far_table_mem(plat_far_table* t, uint16_t seg, uint16_t off, uint16_t bytes);

// The table of the host's own services, for the whole process.
extern plat_far_table plat_far_machine;

// Interrupt 15h (here: the DOS/V font service, AX = 5000h).
void plat_int15(plat_regs* r);
// Interrupt 16h, the keyboard service: functions 00h, 01h, 10h and 11h.
void plat_int16(plat_regs* r);
// The console's character input without echo (DOS function 07h): the next
// character from the keyboard, waiting for one when none is ready; the two
// characters 0 and the scan code for a key without a character.  -1 when
// there is no keyboard to read (no terminal, or it closed).
int16_t plat_console_getch();
