// Taking the visible area out of the screen.
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <sys/stat.h>

#include "platform/dos_out.h"
#include "tools/vexascreen.h"

namespace {

// Set only while copy_guarded runs, to a buffer on its stack; as a single global it serves one
// guarded copy at a time.
sigjmp_buf* fault_exit = nullptr;

void on_fault(int) { siglongjmp(*fault_exit, 1); }

// The copy itself, apart from anything with a destructor, as it may be left
// by a jump.
bool copy_guarded(const uint8_t* window, vs_visible* out)
{
    struct sigaction fault;
    struct sigaction old;
    std::memset(&fault, 0, sizeof fault);
    fault.sa_handler = on_fault;
    sigemptyset(&fault.sa_mask);
    sigjmp_buf here;
    fault_exit = &here;
    ::sigaction(SIGBUS, &fault, &old);
    bool ok = true;
    // Gives 0 at first and 1 after on_fault jumps back. The jump restores the saved signal mask,
    // unblocking SIGBUS; *out may then hold rows already copied.
    if (sigsetjmp(here, 1) == 0)
        vs_copy_visible(window, out);
    else
        ok = false;
    ::sigaction(SIGBUS, &old, nullptr);
    fault_exit = nullptr;
    return ok;
}

}  // namespace

void vs_copy_visible(const uint8_t* window, vs_visible* out)
{
    // Rows start GR_PITCH bytes apart in the window but lie packed in out.
    for (int y = 0; y < GR_HEIGHT; ++y)
        std::memcpy(out->rows[y], window + y * GR_PITCH, VS_ROW_BYTES);
}

bool vs_copy_screen(const plat_screen& s, vs_visible* out)
{
    struct stat st;
    // Turns away a file already too short; copy_guarded covers one that shrinks after this check.
    if (::fstat(s.fd, &st) != 0 || st.st_size < PLAT_SCREEN_BYTES)
        return false;
    return copy_guarded(s.mem, out);
}

bool vs_read_screen(vs_visible* out)
{
    plat_screen s;
    if (!plat_screen_open(&s, 0))
        return false;
    bool ok = vs_copy_screen(s, out);
    if (!ok)
        plat_printf(PLAT_STDERR, "screen %s was cut short while it was read\n", plat_screen_path());
    plat_screen_close(&s);
    return ok;
}
