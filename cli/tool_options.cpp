// The options of a front-end read by its table: the argument set matches
// the names (the exact rule), the table reads the values, and this says
// what is wrong.
#include "tool_options.h"

#include <cstring>

#include "dos_out.h"

tool_option tool_flag(const char* name, bool* on)
{
    return {name, "no value", [on](const char* value) {
                if (value != nullptr)
                    return false;
                *on = true;
                return true;
            }};
}

tool_option tool_number(const char* name, int min, int max, int* value)
{
    std::string takes = "a whole number from " + std::to_string(min) + " to " + std::to_string(max) + ", as in -" +
                        name + ":" + std::to_string(min);
    return {name, std::move(takes),
            [min, max, value](const char* text) { return args_parse_number(text, min, max, value) != 0; }};
}

tool_option tool_choice(const char* name, const char* const* words, int* index, std::string takes)
{
    return {name, std::move(takes), [words, index](const char* value) {
                for (int i = 0; value != nullptr && words[i] != nullptr; ++i) {
                    if (std::strcmp(value, words[i]) == 0) {
                        *index = i;
                        return true;
                    }
                }
                return false;
            }};
}

bool tool_read_options(arg_set* args, std::span<const tool_option> table, const char* who)
{
    const int16_t count = args_option_count(args);
    for (int16_t n = 1; n <= count; ++n) {
        const char* option = args_option(args, n);
        bool known = false;
        for (const tool_option& entry : table)
            known = known || args_exact_match(option, entry.name) != 0;
        if (!known) {
            // The option is stored without its "-": put back, it is the word typed.
            plat_printf(PLAT_STDERR, "%s: unknown option -%s\n", who, option);
            return false;
        }
    }
    for (const tool_option& entry : table) {
        for (int16_t n = 1; n <= count; ++n) {
            const char* option = args_option(args, n);
            if (args_exact_match(option, entry.name) && !entry.read(args_value(option))) {
                plat_printf(PLAT_STDERR, "%s: -%s takes %s\n", who, entry.name, entry.takes.c_str());
                return false;
            }
        }
    }
    return true;
}
