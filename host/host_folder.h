// Folders made, moved into place and removed: what lets a program write a
// set of files that appears whole or not at all.  The files go into a fresh
// folder beside the one wanted (through host_replace.h as every file), and
// the fresh folder takes the wanted name once every file is in it:
//
//     if (!host_make_folder(temp)) ... errno; EEXIST: try another name
//     ... each file written into temp ...
//     if (!host_move_folder(temp, wanted)) ... remove the files, then
//         host_remove_folder(temp)
//
// Nothing here prints; errno says why a call failed.  Names are the host's
// own (UTF-8 on Windows, as every name the programs hold).
#pragma once

// Makes a new, empty folder at path.  False with errno EEXIST when anything
// is there already (a folder, a file), or another reason.
bool host_make_folder(const char* path);

// Gives the folder at from the name to, in the same folder: at once, where
// to is missing or an empty folder (which it then replaces), so that to
// leads to the empty folder or nothing, or to the whole new one.  False,
// nothing moved, with errno ENOTEMPTY when to holds anything, ENOTDIR when
// it is not a folder, or another reason.
bool host_move_folder(const char* from, const char* to);

// Removes the file at path (false, errno set, when it cannot), and the
// empty folder at path.
bool host_remove_file(const char* path);
bool host_remove_folder(const char* path);
