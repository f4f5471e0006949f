/*
 * Builds help text and answers the two options that end a program early. The text functions only
 * return strings; tool_help_or_version alone prints, and it flushes at once so that its status
 * covers the write.
 */
#include "tool_help.h"

#include <cstring>

#include "dos_out.h"
#include "tool_files.h"
#include "tool_main.h"

std::string tool_help_text(const char* before, std::span<const tool_option> options, const char* after)
{
    return before + tool_help_lines(options) + TOOL_HELP_VERSION_LINES + after;
}

std::string tool_help_column(std::string_view head, std::size_t column, std::string_view text)
{
    std::string entry(head);
    // A head exactly as wide as the column also takes its own line, since no blank would be left
    // between it and the text. With column 4, "ab" gets two blanks and "abcd" a line end and four
    // blanks.
    if (entry.size() < column)
        entry.append(column - entry.size(), ' ');
    else
        entry += "\n" + std::string(column, ' ');
    for (const char c : text) {
        entry += c;
        if (c == '\n')
            entry.append(column, ' ');
    }
    return entry + "\n";
}

std::string tool_wrap(std::string_view text, std::size_t width)
{
    std::string wrapped;
    std::size_t line = 0;  // the columns of the last line so far
    // The "<=" gives a trailing blank its last, empty word, so that blank is not lost.
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find(' ', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view word = text.substr(at, end - at);
        if (at > 0) {
            // With width 7, "ab cde f" reaches 6 columns after "cde"; 6 + 1 + 1 is 8, so "f"
            // starts a new line.
            if (line > 0 && line + 1 + word.size() > width) {
                wrapped += '\n';
                line = 0;
            } else {
                wrapped += ' ';
                ++line;
            }
        }
        wrapped += word;
        line += word.size();
        at = end + 1;
    }
    return wrapped;
}

bool tool_help_or_version(arg_set* args, const char* name, const char* help, int* status)
{
    for (int16_t i = 0; i < args_option_count(args); ++i) {
        const char* option = args_option(args, i);
        if (std::strcmp(option, "-help") == 0) {
            plat_puts(PLAT_STDOUT, help);
        } else if (std::strcmp(option, "-version") == 0) {
            plat_printf(PLAT_STDOUT, "%s %s\n", name, VEXA_VERSION);
        } else {
            continue;
        }
        *status = tool_flush_output();
        return true;
    }
    return false;
}
