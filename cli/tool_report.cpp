/*
 * Puts a failure on standard error as one line through plat_printf. The words come from phrase for
 * a failure kind and from plat_result_text for a result. An ok status or an empty line prints
 * nothing, so a caller can hand on its result unchecked.
 */
#include "tool_report.h"

namespace {

const char* phrase(tool_failure what)
{
    switch (what) {
    case TOOL_CANNOT_OPEN:
        return "cannot open";
    case TOOL_CANNOT_READ:
        return "cannot read";
    case TOOL_CANNOT_WRITE:
        return "cannot write";
    case TOOL_WRITE_ERROR:
        return "write error";
    case TOOL_CANNOT_RUN:
        return "cannot run";
    case TOOL_CANNOT_DRAW:
        return "cannot draw";
    case TOOL_CANNOT_MAKE_PNG:
        return "cannot make the PNG of";
    }
    return "cannot use";
}

}  // namespace

void tool_report(tool_failure what, const char* name, const char* why)
{
    if (why != nullptr)
        plat_printf(PLAT_STDERR, "%s %s: %s\n", phrase(what), name, why);
    else
        plat_printf(PLAT_STDERR, "%s %s\n", phrase(what), name);
}

std::string tool_result_text(const plat_result& r)
{
    // The first call has no buffer and only measures. For 9 characters the second is given 10
    // bytes, the last falling on the string's own terminator.
    const int32_t n = plat_result_text(r, nullptr, 0);
    std::string line(static_cast<size_t>(n > 0 ? n : 0), '\0');
    plat_result_text(r, line.data(), n + 1);
    return line;
}

void tool_report(const plat_result& r)
{
    if (r.status == plat_status::ok)
        return;
    plat_printf(PLAT_STDERR, "%s\n", tool_result_text(r).c_str());
}

void tool_report_text(const std::string& line)
{
    if (!line.empty())
        plat_printf(PLAT_STDERR, "%s\n", line.c_str());
}
