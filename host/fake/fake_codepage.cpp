// A few double-byte codes of CP932, enough to see the machine layer build
// its tables from the converter, one character with two codes among them.
#include "host_codepage.h"

#include "fake_host.h"

namespace {
bool present = true;
}

void fake_codepage_reset() { present = true; }
void fake_codepage_absent() { present = false; }

bool host_cp932_open() { return present; }

uint32_t host_cp932_pair(uint8_t lead, uint8_t trail)
{
    const uint16_t code = static_cast<uint16_t>(lead << 8 | trail);
    switch (code) {
    case 0x82A0: return 0x3042;   // HIRAGANA LETTER A
    case 0x889F: return 0x4E9C;   // a kanji
    case 0x8754: return 0x2160;   // ROMAN NUMERAL ONE (NEC row)
    case 0xFA4A: return 0x2160;   // the same character in the IBM rows
    default: return HOST_NO_CHAR;
    }
}

void host_cp932_close() {}
