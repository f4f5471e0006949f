// The checks of a front-end's options and numbers.
#include "tool_options.h"

#include <cstring>

#include "dos_out.h"

namespace {

// The option's name: its text up to the first ":" or "=".
bool name_is(const char* option, const char* name)
{
    std::size_t len = std::strlen(name);
    int16_t sep = args_find_sep(option);
    std::size_t option_len = sep < 0 ? std::strlen(option) : static_cast<std::size_t>(sep);
    return option_len == len && std::strncmp(option, name, len) == 0;
}

}  // namespace

bool tool_parse_number(const char* text, int min, int max, int* value)
{
    if (text == nullptr || text[0] == '\0')
        return false;
    long n = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        n = n * 10 + (*p - '0');
        if (n > max)
            return false;
    }
    if (n < min)
        return false;
    *value = static_cast<int>(n);
    return true;
}

bool tool_known_options(arg_set* args, const char* const* names, const char* who)
{
    for (int16_t i = 1; i <= args_option_count(args); ++i) {
        const char* option = args_option(args, i);
        bool known = false;
        for (const char* const* n = names; *n != nullptr; ++n)
            known = known || name_is(option, *n);
        if (!known) {
            plat_printf(PLAT_STDERR, "%s: unknown option %s\n", who, option);
            return false;
        }
    }
    return true;
}

bool tool_number_option(arg_set* args, const char* name, int min, int max, int* value, const char* who)
{
    if (args_option_index(args, name) < 0)
        return true;
    const char* text = args_option_value(args, name);
    if (tool_parse_number(text, min, max, value))
        return true;
    plat_printf(PLAT_STDERR, "%s: -%s takes a whole number from %d to %d, as in -%s:%d\n",
                who, name, min, max, name, min);
    return false;
}

bool tool_flag_option(arg_set* args, const char* name, bool* on, const char* who)
{
    *on = args_option_index(args, name) >= 0;
    if (*on && args_option_value(args, name) != nullptr) {
        plat_printf(PLAT_STDERR, "%s: -%s takes no value\n", who, name);
        return false;
    }
    return true;
}
