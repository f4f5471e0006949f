// The machine's firmware and system services as the screen module calls them:
// a register record handed to an interrupt service, far addresses of
// routines and data, and the console's character input.
//
// The host stands in for each service with a routine of its own (the font
// service in font_service.cpp, the keyboard in keyboard.cpp); a test swaps in
// a fake with the plat_set_* calls and sees the registers that arrive.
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

// A routine reached by a far call, or an interrupt service: it gets the
// registers at the call and leaves the registers of its return in them.
using plat_service = void (*)(plat_regs* r);

// Gives a host routine a far address in the code segment of the host's
// services; the same routine always gets the same address.  0 when the table
// of far routines is full.
plat_far plat_far_code(plat_service routine);

// Calls the routine at a far address.  An address that names no routine does
// nothing and returns 0; otherwise 1.
int16_t plat_far_call(plat_far addr, plat_regs* r);

// Gives a block of the program's data a far address in the program's data
// segment (PLAT_DATA_SEG), so that a service can be handed it as a
// segment:offset pair; the same block always gets the same address.  0 when
// the table of data blocks is full.
constexpr uint16_t PLAT_DATA_SEG = 0x1000;
plat_far plat_far_data(void* block, uint16_t bytes);

// The host memory of `bytes` bytes from seg:off on, or null unless all of
// them lie inside one block given out by plat_far_data.
uint8_t* plat_far_mem(uint16_t seg, uint16_t off, uint16_t bytes);

// Interrupt 15h (here: the DOS/V font service, AX = 5000h).
void plat_int15(plat_regs* r);
// Interrupt 16h, the keyboard service: functions 00h, 01h, 10h and 11h.
void plat_int16(plat_regs* r);
// The console's character input without echo (DOS function 07h): the next
// character from the keyboard, waiting for one when none is ready; the two
// characters 0 and the scan code for a key without a character.  -1 when
// there is no keyboard to read (no terminal, or it closed).
int16_t plat_console_getch();

// Replace a service; null puts the host's own back.
void plat_set_int15(plat_service service);
void plat_set_int16(plat_service service);
void plat_set_console_getch(int16_t (*getch)());
