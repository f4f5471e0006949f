// Windows has no exec: the program beside this one is started and waited
// for, and this process ends with its exit status.
//
// A Windows program gets one command line, which its C runtime splits into
// words again; _wspawnv only joins the words with blanks.  Each word is
// therefore quoted here by the rules that split it, so that the program
// gets the very words this one got: a folder with a blank in its name (as
// in "C:\Users\Ann Lee\...") stays one word, and so do quotes and
// backslashes in an argument.
#include "host_exec.h"

#include <process.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <windows.h>

namespace {

std::wstring wide(const char* utf8)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, w.data(), n);
    w.resize(static_cast<std::size_t>(n - 1));
    return w;
}

// A word as the C runtime reads it back: in quotes when it is empty or
// holds a blank, a tab or a quote; inside them a quote is \" and the
// backslashes just before a quote (or before the closing one) are doubled.
std::wstring quoted(const std::wstring& word)
{
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return word;
    std::wstring q = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        q.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        q += c;
    }
    q.append(2 * backslashes, L'\\');
    q += L'"';
    return q;
}

// The program's own word is read by other rules: up to the closing quote,
// backslashes as they are (a path holds no quote).
std::wstring quoted_program(const std::wstring& word)
{
    if (!word.empty() && word.find_first_of(L" \t") == std::wstring::npos)
        return word;
    return L"\"" + word + L"\"";
}

// The path of this program's own file, however long.
std::wstring own_path()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return std::wstring();
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

void host_exec_beside(const char* name, char* const* argv)
{
    std::wstring path = own_path();
    if (path.empty())
        return;
    const std::size_t slash = path.find_last_of(L"\\/");
    path.resize(slash == std::wstring::npos ? 0 : slash + 1);
    path += wide(name);
    if (path.size() < 4 || path.compare(path.size() - 4, 4, L".exe") != 0)
        path += L".exe";

    std::vector<std::wstring> words;
    for (char* const* a = argv; *a != nullptr; ++a)
        words.push_back(a == argv ? quoted_program(wide(*a)) : quoted(wide(*a)));
    std::vector<const wchar_t*> pointers;
    for (const std::wstring& w : words)
        pointers.push_back(w.c_str());
    pointers.push_back(nullptr);
    // -1 with errno set: it could not be started.  Any other value is its
    // exit status, a crash's (0xC0000005, negative as an int) included.
    errno = 0;
    const intptr_t status = _wspawnv(_P_WAIT, path.c_str(), pointers.data());
    if (status == -1 && errno != 0)
        return;
    std::exit(static_cast<int>(status));
}
