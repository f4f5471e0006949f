// Fakes of the host services, for tests: each fake_<service>.cpp implements
// one host interface in memory, and a test links it in place of the real
// service (the object file is taken before the library's).  These calls set
// the fakes up and read back what they were asked.  A fake keeps no more
// than a test needs: no modes, links, devices or errors beyond those below.
#pragma once

#include <cstdint>
#include <string>

// Files (host_file.h) and replacing them (host_replace.h): an in-memory file
// system of regular files keyed by name.  Standard output and error collect
// what is written to them.
void fake_file_reset();
void fake_file_put(const std::string& name, const std::string& bytes);
bool fake_file_exists(const std::string& name);
std::string fake_file_get(const std::string& name);
std::string fake_file_stdout();
std::string fake_file_stderr();
// Makes the write that is the n-th from now (1 = the next one) fail; 0 = none.
void fake_file_fail_write(int n);

// The screen window (host_window.h): windows are 65,536-byte blocks of
// memory keyed by path; a path may hold a file of another size, or a folder.
void fake_window_reset();
void fake_window_put(const std::string& path, int32_t bytes);   // a file of that many zero bytes
void fake_window_put_folder(const std::string& path);
bool fake_window_exists(const std::string& path);
uint8_t* fake_window_bytes(const std::string& path);            // null when none
// Cuts the file at path short: open windows on it stop being whole, and the
// next guarded work is stopped as a fault would stop it.
void fake_window_cut(const std::string& path);
void fake_window_fail_create(int err);                          // 0: creation works

// The state folder (host_state.h): the folder given, or none (empty).
void fake_state_set(const std::string& folder);

// The font location (host_font.h).
void fake_font_set_default(const std::string& path);

// The terminal (host_term.h): scripted bytes.  Each chunk is what one read
// returns; when the chunks run out a read times out (timeout >= 0) or the
// terminal is gone (waiting for ever, or after fake_term_hang_up).
void fake_term_reset();
void fake_term_none(const std::string& why);   // no terminal can be opened
void fake_term_send(const std::string& chunk);
void fake_term_hang_up();
bool fake_term_is_open();
int fake_term_opens();
// Standard output as a terminal of this size (until the reset: no terminal).
void fake_term_out_is_terminal(int32_t columns, int32_t rows);

// The code page (host_codepage.h): a small table of double-byte codes, or no
// converter at all.
void fake_codepage_reset();                    // the table below, converter present
void fake_codepage_absent();

// Removes a file of the fake file system.
void fake_file_remove(const std::string& name);
// Creates (or empties) a file and opens it for writing; the handle.
int fake_file_create(const std::string& name);
