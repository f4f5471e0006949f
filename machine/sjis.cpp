/*
 * Converts between Shift JIS codes and Unicode characters. Single-byte codes are computed; the
 * first call that needs a double-byte code runs build, which asks the host's conversion about each
 * lead and trail pair and keeps two heap tables, one indexed by code and one sorted by character
 * for a binary search. Nothing locks the build, so it has to finish before another thread makes
 * such a call.
 */
#include "sjis.h"

#include <cstdlib>
#include <cstring>

#include "host_codepage.h"

namespace {

// Lead bytes 81h-9Fh and E0h-FCh, in one run of 60 rows of 256 trail bytes.
constexpr int LEAD_ROWS = 60;

inline int lead_row(uint8_t lead)
{
    if (lead >= 0x81 && lead <= 0x9F)
        return lead - 0x81;
    // 81h-9Fh fill rows 0 to 30, so E0h goes on at row 31 and FCh ends at row 59.
    if (lead >= 0xE0 && lead <= 0xFC)
        return lead - 0xE0 + 31;
    return -1;
}

inline uint8_t row_lead(int row) { return static_cast<uint8_t>(row < 31 ? 0x81 + row : 0xE0 + row - 31); }

struct pair {
    uint32_t ch;
    uint16_t code;
};

bool built = false;
uint32_t* doubles = nullptr;     // LEAD_ROWS x 256 characters, PLAT_NO_CHAR where none
pair* reverse = nullptr;         // every mapped double-byte code, sorted by character
int32_t reverse_count = 0;

int compare_pairs(const void* a, const void* b)
{
    const auto* p = static_cast<const pair*>(a);
    const auto* q = static_cast<const pair*>(b);
    if (p->ch != q->ch)
        return p->ch < q->ch ? -1 : 1;
    // qsort need not keep equal elements in order, so codes that share a character are ordered
    // here.
    return p->code < q->code ? -1 : (p->code > q->code ? 1 : 0);
}

void build()
{
    if (built)
        return;
    // Set before anything can fail, so a failed build is not tried again; later calls find null
    // tables and a count of 0.
    built = true;
    if (!host_cp932_open())
        return;
    auto* table = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * LEAD_ROWS * 256));
    auto* pairs = static_cast<pair*>(std::malloc(sizeof(pair) * LEAD_ROWS * 256));
    if (table == nullptr || pairs == nullptr) {
        std::free(table);
        std::free(pairs);
        host_cp932_close();
        return;
    }
    int32_t n = 0;
    for (int row = 0; row < LEAD_ROWS; ++row) {
        for (int trail = 0; trail < 256; ++trail) {
            uint32_t ch = PLAT_NO_CHAR;
            if (trail >= 0x40 && trail <= 0xFC && trail != 0x7F) {
                const uint32_t got = host_cp932_pair(row_lead(row), static_cast<uint8_t>(trail));
                if (got != HOST_NO_CHAR)
                    ch = got;
            }
            // Pairs without a character are stored too, as malloc leaves the block unset and a
            // lookup may ask for any trail byte.
            table[row * 256 + trail] = ch;
            if (ch != PLAT_NO_CHAR)
                pairs[n++] = {ch, static_cast<uint16_t>(row_lead(row) << 8 | trail)};
        }
    }
    host_cp932_close();
    // Several codes can stand for one character (the two vendors' copies of
    // the extension rows); sorted with the lower code first, the lookup
    // below finds the lower one.
    std::qsort(pairs, static_cast<size_t>(n), sizeof(pair), compare_pairs);
    // Set only once both tables are complete, so a non-null doubles vouches for reverse as well.
    doubles = table;
    reverse = pairs;
    reverse_count = n;
}

}  // namespace

uint32_t plat_sjis_to_unicode(uint16_t code)
{
    if (code <= 0x7F)
        return code;
    if (code >= 0xA1 && code <= 0xDF)
        return 0xFF61u + (code - 0xA1u);
    if (code <= 0xFF)
        return PLAT_NO_CHAR;
    const int row = lead_row(static_cast<uint8_t>(code >> 8));
    if (row < 0)
        return PLAT_NO_CHAR;
    build();
    // Code 8140h, for example, is row 0 and trail 40h, entry 64.
    return doubles != nullptr ? doubles[row * 256 + (code & 0xFF)] : PLAT_NO_CHAR;
}

int16_t plat_sjis_double_ready()
{
    build();
    return doubles != nullptr ? 1 : 0;
}

int16_t plat_sjis_from_unicode(uint32_t ch, uint8_t out[2])
{
    if (ch <= 0x7F) {
        out[0] = static_cast<uint8_t>(ch);
        return 1;
    }
    if (ch >= 0xFF61 && ch <= 0xFF9F) {
        out[0] = static_cast<uint8_t>(0xA1 + (ch - 0xFF61));
        return 1;
    }
    build();
    // Ends at the first entry whose character is not below ch. Without tables the count is 0, and
    // the test after the loop returns before reverse is read.
    int32_t lo = 0;
    int32_t hi = reverse_count;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (reverse[mid].ch < ch)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == reverse_count || reverse[lo].ch != ch)
        return 0;
    out[0] = static_cast<uint8_t>(reverse[lo].code >> 8);
    out[1] = static_cast<uint8_t>(reverse[lo].code);
    return 2;
}
