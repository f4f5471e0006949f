// Running a program that was installed beside the running one, in its place:
// the process goes on as that program, with the same process id, standard
// streams and environment (vexascreen starts its window program so).
//
//     host_exec_beside("vexascreen-show", argv);   // returns only on failure
//     report "cannot run ..."
//
// It prints nothing and searches no PATH.  Windows has no exec: there the
// program is started and waited for, and this process ends with its exit
// status, so the process id is not the same.
#pragma once

// Runs the program named `name`, a path relative to the folder that holds
// the running program's own file, with argv (null-terminated; argv[0] is
// passed as it is).  Returns only when that cannot be done.  (Windows has no
// exec: there the program is waited for and this process ends with its
// status.)
void host_exec_beside(const char* name, char* const* argv);
