// The checks of a front-end's --help: DOS text, every line ended by CR LF
// and at most 80 columns, the usage of the program by its name, and each of
// its options where the help lists it (at the start of an indented line, or
// in a usage form).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline testing::AssertionResult is_help_text(const std::string& out, const std::string& name,
                                             const std::vector<std::string>& options)
{
    if (out.empty() || out.back() != '\n')
        return testing::AssertionFailure() << "does not end with a line end";
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; at < out.size(); at = end + 1) {
        end = out.find('\n', at);
        if (end == at || out[end - 1] != '\r')
            return testing::AssertionFailure() << "line " << lines.size() + 1 << " not ended by CR LF";
        lines.push_back(out.substr(at, end - 1 - at));
        if (lines.back().size() > 80)
            return testing::AssertionFailure() << "line of " << lines.back().size() << " columns: " << lines.back();
        if (lines.back().find('\r') != std::string::npos)
            return testing::AssertionFailure() << "a CR inside line " << lines.size();
    }
    bool usage = false;
    for (const std::string& line : lines)
        usage = usage || line.rfind("usage: " + name + " ", 0) == 0;
    if (!usage)
        return testing::AssertionFailure() << "no line \"usage: " << name << " ...\"";
    for (const std::string& option : options) {
        bool listed = false;
        for (const std::string& line : lines) {
            // Its own entry ("  -r  ...") or within a form ("[-r]").
            for (std::size_t at = line.find(option); at != std::string::npos; at = line.find(option, at + 1))
                listed = listed || line.find_first_not_of(' ') == at || (at > 0 && line[at - 1] == '[');
        }
        if (!listed)
            return testing::AssertionFailure() << "option " << option << " not listed";
    }
    return testing::AssertionSuccess();
}
