// The options of a front-end read by its table: the argument set matches
// the names (the exact rule), the table reads the values, and this says
// what is wrong; and the table's texts put together for the usage line and
// --help.
#include "tool_options.h"

#include <algorithm>
#include <utility>

#include "dos_out.h"
#include "vexa.h"

namespace {

// The table's entries in the order of rank_of, those of one rank in the
// table's order.
std::vector<const tool_option*> ranked(std::span<const tool_option> table, int tool_option::*rank_of)
{
    // Holds pointers into the table, not copies, so the result is good only while the table lives.
    std::vector<const tool_option*> order;
    for (const tool_option& entry : table)
        order.push_back(&entry);
    // The sort must be stable to keep the table's order within a rank: entries a, b, c with ranks
    // 0, 1, 0 come out as a, c, b.
    std::stable_sort(order.begin(), order.end(),
                     [rank_of](const tool_option* a, const tool_option* b) { return a->*rank_of < b->*rank_of; });
    return order;
}

}  // namespace

tool_option tool_option::shown_at(int rank) const
{
    // Works on a copy, so the calls can be chained. The copied read function still stores into the
    // same variable as the original's.
    tool_option o = *this;
    o.usage_rank = rank;
    return o;
}

tool_option tool_option::checked_at(int rank) const
{
    tool_option o = *this;
    o.check_rank = rank;
    return o;
}

tool_option tool_flag(const char* name, bool* on, std::string usage, std::string help)
{
    // The function keeps the bare pointer, so the flag must outlive the option and its copies. *on
    // is only ever set to true: the caller gives it its starting value.
    return {name, "no value",
            [on](const char* value) {
                if (value != nullptr)
                    return false;
                *on = true;
                return true;
            },
            std::move(usage), std::move(help)};
}

tool_option tool_number(const char* name, int min, int max, int* value, std::string usage, std::string help)
{
    // min doubles as the example, so the word shown in a refusal is always one within the range.
    std::string takes = "a whole number from " + std::to_string(min) + " to " + std::to_string(max) + ", as in -" +
                        name + ":" + std::to_string(min);
    return {name, std::move(takes),
            [min, max, value](const char* text) { return args_parse_number(text, min, max, value) != 0; },
            std::move(usage), std::move(help)};
}

tool_option tool_choice(const char* name, std::vector<std::string> words, int* index, std::string usage,
                        std::string help)
{
    // Made before words is moved into the function below; afterwards the vector could no longer be
    // relied on to hold the list.
    std::string takes = tool_word_list(words);
    return {name, std::move(takes),
            [words = std::move(words), index](const char* value) {
                // A missing value fails the loop's condition at once and is refused. The match is
                // exact, the first of two equal words wins, and a refusal leaves *index as it was.
                for (std::size_t i = 0; value != nullptr && i < words.size(); ++i) {
                    if (words[i] == value) {
                        *index = static_cast<int>(i);
                        return true;
                    }
                }
                return false;
            },
            std::move(usage), std::move(help)};
}

bool tool_read_options(arg_set* args, std::span<const tool_option> table, const char* who)
{
    // Names are checked in a pass of their own, so an unknown option is refused before any setting
    // has been changed.
    const int16_t count = args_option_count(args);
    for (int16_t i = 0; i < count; ++i) {
        const char* option = args_option(args, i);
        bool known = false;
        for (const tool_option& entry : table)
            known = known || args_exact_match(option, entry.name) != 0;
        if (!known) {
            // The option is stored without its "-": put back, it is the word typed.
            plat_printf(PLAT_STDERR, "%s: unknown option -%s\n", who, option);
            return false;
        }
    }
    // The outer loop follows the table, not the command line. With entries a and b of equal rank
    // and both values bad, a is the one named even when b was typed first.
    for (const tool_option* entry : ranked(table, &tool_option::check_rank)) {
        for (int16_t i = 0; i < count; ++i) {
            const char* option = args_option(args, i);
            // Values are stored as they are read, so after a false result the settings read
            // earlier keep their new values; the caller should not go on to use them.
            if (args_exact_match(option, entry->name) && !entry->read(args_value(option))) {
                plat_printf(PLAT_STDERR, "%s: -%s takes %s\n", who, entry->name, entry->takes.c_str());
                return false;
            }
        }
    }
    return true;
}

std::string tool_usage_parts(std::span<const tool_option> table)
{
    std::string parts;
    for (const tool_option* entry : ranked(table, &tool_option::usage_rank)) {
        if (entry->usage.empty())
            continue;
        // Tests the text so far and not the position, so that a first entry with no usage part
        // leaves no blank at the front.
        if (!parts.empty())
            parts += ' ';
        parts += entry->usage;
    }
    return parts;
}

std::string tool_help_lines(std::span<const tool_option> table)
{
    std::string lines;
    // Nothing is put between entries, so each help text has to bring its own line end.
    for (const tool_option& entry : table)
        lines += entry.help;
    return lines;
}

std::string tool_word_list(std::span<const std::string> words)
{
    std::string list;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Of two words the second is already the last, so it gets " or " and no comma appears. One
        // word gets no separator, and an empty list gives an empty string.
        if (i > 0)
            list += i + 1 == words.size() ? " or " : ", ";
        list += words[i];
    }
    return list;
}

std::string tool_word_join(std::span<const std::string> words, const char* between)
{
    std::string joined;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            joined += between;
        joined += words[i];
    }
    return joined;
}

std::vector<std::string> tool_size_words()
{
    std::vector<std::string> words;
    for (const vexa_size_row& row : vexa_size_table) {
        // The buffer is filled anew for each row; emplace_back makes a string of its own from it,
        // so earlier names are kept.
        char name[VEXA_SIZE_NAME_BYTES];
        vexa_size_name(&row, name);
        words.emplace_back(name);
    }
    return words;
}
