// The console's input buffer, CONIN$, with line editing, echo and Ctrl+C
// handling off.  Its key events become the bytes an xterm sends
// (console_keys.h, beside this file).
#include "host_term.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <windows.h>

#include "console_keys.h"

namespace {

constexpr const char* CONSOLE = "CONIN$";

// INVALID_HANDLE_VALUE means closed; host_term_read and host_term_close test for it first.
HANDLE input = INVALID_HANDLE_VALUE;
DWORD saved_mode = 0;
// True only while saved_mode is still to be put back, so the exit hook does nothing after an
// earlier close.
bool raw = false;
console_key_state key_state;

// Bytes of an event that did not fit into the caller's buffer.
uint8_t spill[CONSOLE_KEY_MAX * 4];
// Stays within the array because a key is translated only when the spill is empty and counts for
// at most four repeats.
int32_t spill_count = 0;

// The bytes of host_term_on_restore, written to the console's screen
// buffer when the console is put back.
char restore_bytes[HOST_TERM_RESTORE_MAX];
int32_t restore_len = 0;

void restore_console()
{
    if (raw) {
        if (restore_len > 0) {
            // Opened by name, so the bytes reach the console even when standard output is
            // redirected.
            HANDLE out = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
            if (out != INVALID_HANDLE_VALUE) {
                DWORD written = 0;
                WriteFile(out, restore_bytes, static_cast<DWORD>(restore_len), &written, nullptr);
                CloseHandle(out);
            }
        }
        SetConsoleMode(input, saved_mode);
        raw = false;
    }
}

const char* reason(DWORD error)
{
    // Shared by all calls: the text that host_term_open hands out lasts only until the next
    // failure is described.
    static char text[256];
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                   text, sizeof text, nullptr);
    if (n == 0) {
        std::snprintf(text, sizeof text, "error %lu", static_cast<unsigned long>(error));
        return text;
    }
    // The system's text ends its sentence with ".\r\n".
    size_t len = std::strlen(text);
    while (len > 0 && (text[len - 1] == '\r' || text[len - 1] == '\n' || text[len - 1] == '.' || text[len - 1] == ' '))
        text[--len] = '\0';
    return text;
}

// Moves up to n bytes of the spill into buf.
int32_t take_spill(uint8_t* buf, int32_t n)
{
    const int32_t k = spill_count < n ? spill_count : n;
    std::memcpy(buf, spill, static_cast<size_t>(k));
    // The ranges may overlap, hence memmove: with 5 bytes held and n = 2, bytes 2 to 4 move down
    // to 0 to 2.
    std::memmove(spill, spill + k, static_cast<size_t>(spill_count - k));
    spill_count -= k;
    return k;
}

}  // namespace

bool host_term_open(const char** name, const char** why)
{
    *name = CONSOLE;
    HANDLE h = CreateFileA(CONSOLE, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *why = reason(GetLastError());
        return false;
    }
    DWORD mode = 0;
    if (!GetConsoleMode(h, &mode)) {
        *why = reason(GetLastError());
        // Closed only after the reason is taken, since CloseHandle may change the last error.
        CloseHandle(h);
        return false;
    }
    input = h;
    saved_mode = mode;
    // The exit hook is registered once, however often the console is reopened.
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        std::atexit(restore_console);
    }
    const DWORD raw_mode = mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT |
                                                       ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT);
    if (SetConsoleMode(h, raw_mode))
        raw = true;
    key_state = console_key_state{};
    spill_count = 0;
    return true;
}

// Returns the number of bytes stored, 0 when the time runs out, or -1 when the console is closed
// or fails. A negative timeout_ms waits without limit.
int32_t host_term_read(uint8_t* buf, int32_t n, int32_t timeout_ms)
{
    if (input == INVALID_HANDLE_VALUE)
        return -1;
    if (spill_count > 0)
        return take_spill(buf, n);
    const DWORD start = GetTickCount();
    for (;;) {
        DWORD wait = INFINITE;
        if (timeout_ms >= 0) {
            // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
            // is 32 ms. Dropped events do not restart the time: of 100 ms with 30 spent, 70
            // remain.
            const DWORD spent = GetTickCount() - start;
            wait = spent >= static_cast<DWORD>(timeout_ms) ? 0 : static_cast<DWORD>(timeout_ms) - spent;
        }
        const DWORD r = WaitForSingleObject(input, wait);
        if (r == WAIT_TIMEOUT)
            return 0;
        if (r != WAIT_OBJECT_0) {
            host_term_close();
            return -1;
        }
        // Events other than key presses (releases, focus, ...) are taken
        // and dropped; the wait goes on until a key gives bytes.
        int32_t got = 0;
        DWORD waiting = 0;
        // The event count is checked first because ReadConsoleInputW blocks on an empty queue. A
        // nonempty spill ends the loop, so later keys cannot overtake its bytes.
        while (got < n && spill_count == 0 && GetNumberOfConsoleInputEvents(input, &waiting) && waiting > 0) {
            INPUT_RECORD rec;
            DWORD count = 0;
            if (!ReadConsoleInputW(input, &rec, 1, &count)) {
                host_term_close();
                // Bytes already gathered are delivered now; the next call finds the input closed
                // and returns -1.
                return got > 0 ? got : -1;
            }
            if (count == 0 || rec.EventType != KEY_EVENT || !rec.Event.KeyEvent.bKeyDown)
                continue;
            const KEY_EVENT_RECORD& k = rec.Event.KeyEvent;
            const console_key_event e = {k.wVirtualKeyCode, static_cast<uint16_t>(k.uChar.UnicodeChar),
                                         static_cast<uint32_t>(k.dwControlKeyState)};
            // The cap matches the spill's room of four keys: a count of 9 gives 4, and 0 still
            // gives one press.
            const int repeat = k.wRepeatCount > 4 ? 4 : (k.wRepeatCount == 0 ? 1 : k.wRepeatCount);
            for (int i = 0; i < repeat; ++i) {
                uint8_t bytes[CONSOLE_KEY_MAX];
                const int32_t len = console_key_bytes(e, &key_state, bytes);
                std::memcpy(spill + spill_count, bytes, static_cast<size_t>(len));
                spill_count += len;
            }
            // Every key passes through the spill, so one that does not fit is split: with 1 byte
            // of room and a 3-byte key, 2 bytes wait for the next call.
            got += take_spill(buf + got, n - got);
        }
        if (got > 0)
            return got;
        // A poll ends here once the queue held nothing but dropped events; other timeouts go back
        // to waiting.
        if (timeout_ms == 0)
            return 0;
    }
}

void host_term_close()
{
    if (input == INVALID_HANDLE_VALUE)
        return;
    // Must come before CloseHandle, because restoring the mode needs the input handle still open.
    restore_console();
    CloseHandle(input);
    input = INVALID_HANDLE_VALUE;
    spill_count = 0;
}

void host_term_on_restore(const char* bytes)
{
    restore_len = 0;
    const size_t n = bytes == nullptr ? 0 : std::strlen(bytes);
    // Too long a string is refused whole, leaving nothing to write, rather than cut in the middle
    // of a sequence.
    if (n > static_cast<size_t>(HOST_TERM_RESTORE_MAX))
        return;
    std::memcpy(restore_bytes, bytes, n);
    restore_len = static_cast<int32_t>(n);
}

bool host_term_out_size(int32_t* columns, int32_t* rows)
{
    *columns = 0;
    *rows = 0;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode fails for a file or pipe, so false means that output is not a console. True
    // with 0 x 0 means a console whose size could not be read.
    if (out == INVALID_HANDLE_VALUE || out == nullptr || !GetConsoleMode(out, &mode))
        return false;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(out, &info)) {
        *columns = info.srWindow.Right - info.srWindow.Left + 1;
        *rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    }
    return true;
}
