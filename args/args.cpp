#include "args.h"

#include <cstddef>
#include <cstring>
#include <string_view>

#include "dos_out.h"
#include "mem.h"

namespace {

// What a word of the command line is, by one of the two conventions.
enum class word_kind { param, option, end_of_options };

// The machine's: "-" starts an option, and so does "/" unless the word goes
// on like a path.
word_kind machine_word(std::string_view word, bool)
{
    if (word.starts_with('-'))
        return word_kind::option;
    const bool option = word.starts_with('/') && word.find('/', 1) == std::string_view::npos;
    return option ? word_kind::option : word_kind::param;
}

// The host's: "-" followed by anything starts an option, until the first
// "--"; "-" alone and every word after "--" are parameters, whatever they
// hold.
word_kind host_word(std::string_view word, bool options_ended)
{
    if (options_ended || word.size() < 2 || word[0] != '-')
        return word_kind::param;
    return word == "--" ? word_kind::end_of_options : word_kind::option;
}

// A copy of text with a NUL after it, in a block of exactly that size.
char* copy_of(std::string_view text)
{
    auto* block = static_cast<char*>(plat_malloc(text.size() + 1));
    if (block != nullptr) {
        std::memcpy(block, text.data(), text.size());
        block[text.size()] = '\0';
    }
    return block;
}

// The text after the last backslash of path (all of it when there is none).
std::string_view base_of(std::string_view path)
{
    const std::size_t slash = path.rfind('\\');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// An option's name: its text before its first ":" or "=".
std::string_view name_of(const char* option) { return {option, std::strcspn(option, ":=")}; }

// Grows a list by one entry; false (and the list as it was) on failure.
bool grow(char*** list, int16_t count)
{
    void* grown = plat_realloc(*list, sizeof(char*) * (static_cast<std::size_t>(count) + 1));
    if (grown == nullptr)
        return false;
    *list = static_cast<char**>(grown);
    return true;
}

int16_t length_of(const char* text) { return static_cast<int16_t>(std::strlen(text)); }

}  // namespace

const char* args_basename(const char* path) { return base_of(path).data(); }

namespace {

// The argument set of argv, each word sorted by kind_of (which is told
// whether a "--" has ended the options).
arg_set* parse_by(int16_t argc, const char* const* argv, word_kind (*kind_of)(std::string_view, bool))
{
    auto* set = static_cast<arg_set*>(plat_malloc(sizeof(arg_set)));
    if (set == nullptr)
        return nullptr;
    set->param_count = 0;
    set->option_count = 0;
    set->params = nullptr;
    set->options = nullptr;
    set->progname = nullptr;

    set->progname = copy_of(argc >= 1 && argv[0] != nullptr ? base_of(argv[0]) : "");
    if (set->progname == nullptr) {
        args_release(set);
        return nullptr;
    }

    bool options_ended = false;
    for (int16_t i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        const word_kind kind = kind_of(word, options_ended);
        if (kind == word_kind::end_of_options) {
            options_ended = true;
            continue;
        }
        const bool option = kind == word_kind::option;
        char*** list = option ? &set->options : &set->params;
        int16_t* count = option ? &set->option_count : &set->param_count;
        // An option is kept without its first character.
        char* copy = nullptr;
        if (grow(list, *count))
            copy = copy_of(option ? word.substr(1) : word);
        if (copy == nullptr) {
            args_release(set);
            return nullptr;
        }
        (*list)[(*count)++] = copy;
    }
    return set;
}

}  // namespace

arg_set* args_parse(int16_t argc, const char* const* argv) { return parse_by(argc, argv, machine_word); }

arg_set* args_parse_host(int16_t argc, const char* const* argv) { return parse_by(argc, argv, host_word); }

void args_release(arg_set* set)
{
    for (int16_t i = 0; i < set->option_count; ++i)
        plat_free(set->options[i]);
    for (int16_t i = 0; i < set->param_count; ++i)
        plat_free(set->params[i]);
    if (set->options != nullptr)
        plat_free(set->options);
    if (set->params != nullptr)
        plat_free(set->params);
    if (set->progname != nullptr)
        plat_free(set->progname);
    plat_free(set);
}

void args_free(arg_set* set) { args_release(set); }

const char* args_progname(arg_set* set) { return set->progname; }

int16_t args_progname_len(arg_set* set) { return length_of(set->progname); }

int16_t args_count(arg_set* set) { return set->param_count; }

const char* args_param(arg_set* set, int16_t n)
{
    if (n < 1 || n > set->param_count)
        return nullptr;
    return set->params[n - 1];
}

int16_t args_param_len(arg_set* set, int16_t n)
{
    const char* p = args_param(set, n);
    return p == nullptr ? 0 : length_of(p);
}

int16_t args_find_sep(const char* text)
{
    const std::size_t at = std::strcspn(text, ":=");
    return text[at] == '\0' ? -1 : static_cast<int16_t>(at);
}

const char* args_value(const char* option)
{
    const int16_t sep = args_find_sep(option);
    return sep < 0 ? nullptr : option + sep + 1;
}

int16_t args_prefix_match(const char* option, const char* name)
{
    if (args_value(option) == nullptr)
        return std::strcmp(option, name) == 0 ? 1 : 0;
    return std::string_view(name).starts_with(name_of(option)) ? 1 : 0;
}

int16_t args_exact_match(const char* option, const char* name) { return name_of(option) == name ? 1 : 0; }

int16_t args_find_option(arg_set* set, const char* name, args_rule rule)
{
    for (int16_t i = 0; i < set->option_count; ++i) {
        if (rule(set->options[i], name))
            return i;
    }
    return -1;
}

int16_t args_option_index(arg_set* set, const char* name) { return args_find_option(set, name, args_prefix_match); }

int16_t args_has_option(arg_set* set, const char* name)
{
    return args_option_index(set, name) >= 0 ? 1 : 0;
}

const char* args_option_value(arg_set* set, const char* name)
{
    const int16_t i = args_option_index(set, name);
    return i < 0 ? nullptr : args_value(set->options[i]);
}

int16_t args_option_value_len(arg_set* set, const char* name)
{
    const char* value = args_option_value(set, name);
    return value == nullptr ? 0 : length_of(value);
}

int16_t args_unknown_option(arg_set* set, const char* const* names)
{
    for (int16_t i = 0; i < set->option_count; ++i) {
        bool known = false;
        for (const char* const* n = names; *n != nullptr && !known; ++n)
            known = args_exact_match(set->options[i], *n) != 0;
        if (!known)
            return i;
    }
    return -1;
}

int16_t args_parse_number(const char* text, int min, int max, int* value)
{
    if (text == nullptr || text[0] == '\0')
        return 0;
    long n = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return 0;
        n = n * 10 + (*p - '0');
        if (n > max)
            return 0;
    }
    if (n < min)
        return 0;
    *value = static_cast<int>(n);
    return 1;
}

int16_t args_number_option(arg_set* set, const char* name, int min, int max, int* value)
{
    const int16_t i = args_find_option(set, name, args_exact_match);
    return i < 0 ? 1 : args_parse_number(args_value(set->options[i]), min, max, value);
}

void args_dump(arg_set* set)
{
    plat_hold(PLAT_STDOUT);  // in one write, as far as the stream's buffer goes
    plat_puts(PLAT_STDOUT, "--- Program ---\n");
    plat_printf(PLAT_STDOUT, "    %s\n", set->progname);
    plat_puts(PLAT_STDOUT, "--- Option  ---\n");
    for (int16_t i = 0; i < set->option_count; ++i)
        plat_printf(PLAT_STDOUT, "%2d: %s\n", i + 1, set->options[i]);
    plat_puts(PLAT_STDOUT, "--- Param   ---\n");
    for (int16_t i = 0; i < set->param_count; ++i)
        plat_printf(PLAT_STDOUT, "%2d: %s\n", i + 1, set->params[i]);
    plat_release(PLAT_STDOUT);
}

int16_t args_option_count(arg_set* set) { return set->option_count; }

const char* args_option(arg_set* set, int16_t i)
{
    if (i < 0 || i >= set->option_count)
        return nullptr;
    return set->options[i];
}
