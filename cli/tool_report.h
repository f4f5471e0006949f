// The one reporter of the front-ends (img2vexa, vexa2png, png2vexa,
// vexascreen): a failure as one line on standard error, through the DOS
// text stream, with the host's reason after the name where there is one.
//
//     tool_report(TOOL_CANNOT_MAKE_PNG, name, why);   cannot make the PNG of NAME: WHY
//     tool_report(r);                                 cannot open face.vxa: No such file or directory
//     tool_report(read);                              photo.jpg is a truncated JPEG
//
// The machine programs keep the machine's lines (plat_report,
// plat_report_result in dos_out.h), which give no reason.
#pragma once

#include <string>

#include "dos_out.h"
#include "read_result.h"

// What a front-end could not do, as it says it before the name.
enum tool_failure : int {
    TOOL_CANNOT_OPEN,           // cannot open
    TOOL_CANNOT_READ,           // cannot read
    TOOL_CANNOT_WRITE,          // cannot write
    TOOL_WRITE_ERROR,           // write error
    TOOL_CANNOT_RUN,            // cannot run
    TOOL_CANNOT_DRAW,           // cannot draw
    TOOL_CANNOT_MAKE_PNG,       // cannot make the PNG of
};

// "PHRASE NAME", or "PHRASE NAME: WHY" when why is given.
void tool_report(tool_failure what, const char* name, const char* why = nullptr);

// A file service's failure as plat_result_text words it, on a line of its
// own; nothing for a success.
void tool_report(const plat_result& r);

// The line of a result, as plat_result_text makes it, in a string.
std::string tool_result_text(const plat_result& r);

// A picture reader's failure as read_result_text words it, on a line of its
// own; nothing for a success, nor for a reading the caller stopped.
void tool_report(const read_result& r);
