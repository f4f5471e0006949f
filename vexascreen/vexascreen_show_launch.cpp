// show in the vexascreen program itself: the window is built into a program
// of its own, vexascreen-show, so that the modes that open no window never
// load the window system's libraries.  It is found beside this program (the
// build tree) or where it is installed (VS_SHOW_INSTALLED, relative to this
// program's folder).  This hands the whole command line on to it; it checks
// the options and says what is wrong itself.
#include "dos_out.h"
#include "tool_report.h"
#include "host_exec.h"
#include "tool_main.h"
#include "vexascreen.h"

int vs_show(arg_set*)
{
    host_exec_beside(VS_SHOW_PROGRAM, vs_argv);
    host_exec_beside(VS_SHOW_INSTALLED, vs_argv);
    tool_report(TOOL_CANNOT_RUN, VS_SHOW_PROGRAM);
    return TOOL_FAILED;
}
