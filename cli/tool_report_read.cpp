// A picture reader's result said by the front-ends' reporter: in a file of
// its own, so that only a program that reads pictures links the readers'
// words (read_result.cpp).
#include "tool_report.h"

void tool_report(const read_result& r)
{
    const std::string line = read_result_line(r);
    if (!line.empty())
        plat_printf(PLAT_STDERR, "%s\n", line.c_str());
}
