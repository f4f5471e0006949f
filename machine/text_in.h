// Reading a file as a DOS text stream: every carriage return (0Dh) is dropped
// wherever it stands, and a Ctrl-Z (1Ah) ends the input.  A read error ends
// the input like the end of the file.
//
//     plat_text_in* in = plat_text_open(name);
//     if (in == nullptr) ... cannot open;
//     while (plat_text_gets(in, line, sizeof line) > 0) ...
//     plat_text_close(in);
//
// It reports nothing itself (the caller says "cannot open NAME") and does
// not tell a read error from the end of the file.  Standard input is not
// read here: the programs take files by name.
//
// The reader's state, its 128 KiB buffer among it, is a plat_text_in.
// plat_text_open makes one for a single file and plat_text_close gives it
// back.  A caller that reads many files may own one instead and open one
// file after another in it, so that the buffer is made once:
//
//     plat_text_in reader;
//     plat_text_init(&reader);
//     for (each name)
//         if (plat_text_open_in(&reader, name)) { ... plat_text_end(&reader); }
//     plat_text_done(&reader);
//
// Either way the bytes read are the same.
#pragma once

#include <cstdint>

struct plat_text_in {
    char* room;     // the buffer's block, PLAT_TEXT_ROOM bytes, or null before the first open
    bool own_room;  // room is a block of its own, given back by plat_text_done
    char* buf;      // where the bytes read are: first the start of room, then aligned
    char* aligned;  // the buffer's bytes from a page boundary on, inside room
    int fd;         // the file, or -1
    bool ended;     // end of file, a read error or a Ctrl-Z
    int32_t pos;    // next unread byte of buf
    int32_t len;    // bytes in buf
};

// What one read asks for, and the room that holds it from a page boundary
// on wherever the block lies.
constexpr int32_t PLAT_TEXT_CHUNK = 128 * 1024;
constexpr int32_t PLAT_TEXT_ROOM = PLAT_TEXT_CHUNK + 4096;

// Null when the file cannot be opened (a directory cannot), or when memory
// runs out.
plat_text_in* plat_text_open(const char* name);

// A reader of the caller's with no file and no buffer yet.
void plat_text_init(plat_text_in* in);
// Opens the file in the reader, first ending the one it held, and makes the
// reader's buffer when it has none: 1, or 0 (no file open) when the file
// cannot be opened or memory runs out.
int16_t plat_text_open_in(plat_text_in* in, const char* name);
// Closes the reader's file, when it holds one, and keeps its buffer for the
// next.
void plat_text_end(plat_text_in* in);
// Closes the reader's file and gives its buffer back; the reader is then as
// plat_text_init left it.
void plat_text_done(plat_text_in* in);

// The standard line reader: takes characters into buf until it has taken a
// newline (which it keeps), or n - 1 characters, or the input has ended, and
// puts a NUL behind them.  Returns the number of characters taken, NUL bytes
// of the input included; 0 means the input has ended.
int32_t plat_text_gets(plat_text_in* in, char* buf, int32_t n);

// Passes over line ends and carriage returns up to the next other byte (or
// the end of the input).  Each such line end would be read as a line of a
// newline alone, so a reader that takes nothing from such lines can skip
// runs of them at once.
void plat_text_skip_line_ends(plat_text_in* in);

// The bytes read and not yet taken, as they stand in the file (carriage
// returns still there; a Ctrl-Z among them ends the input, so a reader that
// takes bytes this way stops before one), reading more when none are left:
// *n of them, 0 only at the end of the input.
const char* plat_text_peek(plat_text_in* in, int32_t* n);

// Takes the first n of the bytes that plat_text_peek showed.
void plat_text_take(plat_text_in* in, int32_t n);

// Closes the file and gives back a reader that plat_text_open made.
void plat_text_close(plat_text_in* in);
