// Running a program that was installed beside the running one, in its place:
// the process goes on as that program, with the same process id, standard
// streams and environment.
#pragma once

// Runs the program named `name`, a path relative to the folder that holds
// the running program's own file, with argv (null-terminated; argv[0] is
// passed as it is).  Returns only when that cannot be done.  (Windows has no
// exec: there the program is waited for and this process ends with its
// status.)
void host_exec_beside(const char* name, char* const* argv);
