/*
 * Plays a terminal from a queue of scripted chunks. Opening marks it open and counts the opening,
 * reads then take chunks from the front, and a close or a read that finds the terminal gone marks
 * it closed. The script is independent of opening, so chunks can be queued beforehand.
 */
#include "host_term.h"

#include <cstring>
#include <deque>
#include <string>

#include "fake_host.h"

namespace {

std::deque<std::string> chunks;
std::string none_why;
bool open_now = false;
bool hung_up = false;
int opens = 0;
bool out_terminal = false;
int32_t out_columns = 0;
int32_t out_rows = 0;

}  // namespace

void fake_term_reset()
{
    chunks.clear();
    none_why.clear();
    open_now = false;
    hung_up = false;
    opens = 0;
    out_terminal = false;
    out_columns = 0;
    out_rows = 0;
}

void fake_term_none(const std::string& why) { none_why = why; }
void fake_term_send(const std::string& chunk) { chunks.push_back(chunk); }
void fake_term_hang_up() { hung_up = true; }
bool fake_term_is_open() { return open_now; }
int fake_term_opens() { return opens; }
void fake_term_out_is_terminal(int32_t columns, int32_t rows)
{
    out_terminal = true;
    out_columns = columns;
    out_rows = rows;
}

bool host_term_open(const char** name, const char** why)
{
    *name = "fake-tty";
    // A non-empty reason is itself the switch for having no terminal.
    if (!none_why.empty()) {
        *why = none_why.c_str();
        return false;
    }
    open_now = true;
    ++opens;
    return true;
}

int32_t host_term_read(uint8_t* buf, int32_t n, int32_t timeout_ms)
{
    if (!open_now)
        return -1;
    if (chunks.empty()) {
        // Reached only with the queue empty, so bytes sent before a hang-up are still delivered
        // first.
        if (hung_up || timeout_ms < 0) {
            open_now = false;
            return -1;
        }
        return 0;
    }
    std::string& c = chunks.front();
    const size_t take = c.size() < static_cast<size_t>(n) ? c.size() : static_cast<size_t>(n);
    std::memcpy(buf, c.data(), take);
    // What did not fit stays at the front: a 5-byte chunk read with n 3 gives 3 bytes, then 2.
    c.erase(0, take);
    if (c.empty())
        chunks.pop_front();
    return static_cast<int32_t>(take);
}

void host_term_close() { open_now = false; }

bool host_term_out_size(int32_t* columns, int32_t* rows)
{
    *columns = out_terminal ? out_columns : 0;
    *rows = out_terminal ? out_rows : 0;
    return out_terminal;
}
