// Running a built program on Windows: CreateProcess with the command line
// that the C runtime splits back into the test's argument vector, standard
// input from NUL, the two output pipes drained by threads of their own, and
// no console (a program that reads keys finds none, as without a terminal).
#include "support/run.h"

#include <cctype>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <windows.h>

namespace {

// One word of a command line as the C runtime parses it: in quotes when it
// is empty or holds a blank or a quote; backslashes are doubled only where
// a quote follows them.
void append_word(std::string& line, const std::string& word)
{
    if (!line.empty())
        line += ' ';
    if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) {
        line += word;
        return;
    }
    line += '"';
    std::size_t slashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        line.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
        slashes = 0;
        line += c;
    }
    line.append(slashes * 2, '\\');
    line += '"';
}

bool same_name(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The environment block: this process's variables, with those of env in
// place of the same names (Windows compares names without case).
std::string environment_block(const std::map<std::string, std::string>& env)
{
    std::string block;
    char* strings = GetEnvironmentStringsA();
    for (const char* e = strings; *e != '\0'; e += std::strlen(e) + 1) {
        const std::string s = e;
        const std::string key = s.substr(0, s.find('=', 1));
        bool replaced = false;
        for (const auto& kv : env)
            replaced = replaced || same_name(kv.first, key);
        if (!replaced)
            block.append(s).push_back('\0');
    }
    FreeEnvironmentStringsA(strings);
    for (const auto& [k, v] : env)
        block.append(k + "=" + v).push_back('\0');
    block.push_back('\0');
    return block;
}

void drain(HANDLE pipe, std::string* sink)
{
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(pipe, buf, sizeof buf, &n, nullptr) && n > 0)
        sink->append(buf, n);
    CloseHandle(pipe);
}

}  // namespace

run_result run_program(const std::string& path, const std::vector<std::string>& argv,
                       const std::map<std::string, std::string>& env, const std::string& cwd)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE out_read, out_write, err_read, err_write;
    if (!CreatePipe(&out_read, &out_write, &inherit, 0) || !CreatePipe(&err_read, &err_write, &inherit, 0))
        throw std::runtime_error("CreatePipe failed");
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
    HANDLE in = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                            nullptr);

    std::string line;
    for (const std::string& a : argv)
        append_word(line, a);
    std::string block = environment_block(env);
    char full[MAX_PATH * 4];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    const std::string exe = n > 0 && n < sizeof full ? std::string(full, n) : path;

    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out_write;
    si.hStdError = err_write;
    PROCESS_INFORMATION pi = {};
    const BOOL started = CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                                        block.data(), cwd.empty() ? nullptr : cwd.c_str(), &si, &pi);
    CloseHandle(out_write);
    CloseHandle(err_write);
    CloseHandle(in);
    run_result r;
    if (!started) {
        CloseHandle(out_read);
        CloseHandle(err_read);
        r.status = 127;
        return r;
    }
    std::thread out_thread(drain, out_read, &r.out);
    drain(err_read, &r.err);
    out_thread.join();
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    r.status = static_cast<int>(code);
    return r;
}
