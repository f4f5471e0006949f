// The checks of a front-end's options and numbers: the argument set
// decides (the exact rule), these say what is wrong.
#include "tool_options.h"

#include "dos_out.h"

bool tool_known_options(arg_set* args, const char* const* names, const char* who)
{
    const int16_t unknown = args_unknown_option(args, names);
    if (unknown == 0)
        return true;
    plat_printf(PLAT_STDERR, "%s: unknown option %s\n", who, args_option(args, unknown));
    return false;
}

bool tool_number_option(arg_set* args, const char* name, int min, int max, int* value, const char* who)
{
    if (args_number_option(args, name, min, max, value))
        return true;
    plat_printf(PLAT_STDERR, "%s: -%s takes a whole number from %d to %d, as in -%s:%d\n",
                who, name, min, max, name, min);
    return false;
}

bool tool_flag_option(arg_set* args, const char* name, bool* on, const char* who)
{
    const int16_t i = args_find_option(args, name, args_exact_match);
    *on = i >= 0;
    if (*on && args_value(args_option(args, static_cast<int16_t>(i + 1))) != nullptr) {
        plat_printf(PLAT_STDERR, "%s: -%s takes no value\n", who, name);
        return false;
    }
    return true;
}
