#include "args.h"

#include <cstddef>
#include <cstring>

#include "dos_out.h"
#include "mem.h"

namespace {

// Small string helpers of the argument words' own: a program's start then
// asks the dynamic loader for no string functions.  (Each loop does a little
// more than measure or copy, so that the compiler does not turn it back into
// a call of strlen or memcpy.)

// strncmp(a, b, n) == 0: the first n bytes agree, or both end together
// before that.
bool same_start(const char* a, const char* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return false;
        if (a[i] == '\0')
            return true;
    }
    return true;
}

// A word's length, and whether a "/" follows its first character.
struct word_shape {
    std::size_t len;
    bool slash_after_first;
};

word_shape shape_of(const char* word)
{
    word_shape w = {0, false};
    for (; word[w.len] != '\0'; ++w.len) {
        if (word[w.len] == '/' && w.len > 0)
            w.slash_after_first = true;
    }
    return w;
}

bool is_option(const char* word, const word_shape& shape)
{
    if (word[0] == '-')
        return true;
    // "/" starts an option unless the word goes on like a path.
    return word[0] == '/' && !shape.slash_after_first;
}

// The text up to its NUL, the NUL included, in a block of bytes bytes.
char* copy_text(const char* text, std::size_t bytes)
{
    auto* block = static_cast<char*>(plat_malloc(bytes));
    if (block != nullptr) {
        char* to = block;
        while ((*to++ = *text++) != '\0') {
        }
    }
    return block;
}

std::size_t text_len(const char* s)
{
    std::size_t n = 0;
    while (s[n] != '\0')
        ++n;
    return n;
}

// args_basename, and the length of what it gives.
const char* base_of(const char* path, std::size_t* len)
{
    const char* name = path;
    const char* p = path;
    for (; *p != '\0'; ++p) {
        if (*p == '\\')
            name = p + 1;
    }
    *len = static_cast<std::size_t>(p - name);
    return name;
}

// Grows a list by one entry; false (and the list as it was) on failure.
bool grow(char*** list, int16_t count)
{
    void* grown = plat_realloc(*list, sizeof(char*) * (static_cast<std::size_t>(count) + 1));
    if (grown == nullptr)
        return false;
    *list = static_cast<char**>(grown);
    return true;
}

}  // namespace

const char* args_basename(const char* path)
{
    std::size_t len;
    return base_of(path, &len);
}

arg_set* args_parse(int16_t argc, const char* const* argv)
{
    auto* set = static_cast<arg_set*>(plat_malloc(sizeof(arg_set)));
    if (set == nullptr)
        return nullptr;
    set->param_count = 0;
    set->option_count = 0;
    set->params = nullptr;
    set->options = nullptr;
    set->progname = nullptr;

    std::size_t base_len = 0;
    const char* base = argc >= 1 && argv[0] != nullptr ? base_of(argv[0], &base_len) : "";
    set->progname = copy_text(base, base_len + 1);
    if (set->progname == nullptr) {
        args_release(set);
        return nullptr;
    }

    for (int16_t i = 1; i < argc; ++i) {
        const char* word = argv[i];
        const word_shape shape = shape_of(word);
        const std::size_t len = shape.len;
        bool option = is_option(word, shape);
        char*** list = option ? &set->options : &set->params;
        int16_t* count = option ? &set->option_count : &set->param_count;
        // An option's copy leaves out its first character and keeps the NUL.
        char* copy = nullptr;
        if (grow(list, *count))
            copy = option ? copy_text(word + 1, len) : copy_text(word, len + 1);
        if (copy == nullptr) {
            args_release(set);
            return nullptr;
        }
        (*list)[(*count)++] = copy;
    }
    return set;
}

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

int16_t args_progname_len(arg_set* set)
{
    return static_cast<int16_t>(text_len(set->progname));
}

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
    return p == nullptr ? 0 : static_cast<int16_t>(text_len(p));
}

int16_t args_find_sep(const char* text)
{
    for (int16_t i = 0; text[i] != '\0'; ++i) {
        if (text[i] == ':' || text[i] == '=')
            return i;
    }
    return -1;
}

int16_t args_option_index(arg_set* set, const char* name)
{
    for (int16_t i = 0; i < set->option_count; ++i) {
        const char* text = set->options[i];
        int16_t sep = args_find_sep(text);
        if (sep < 0) {
            if (same_start(name, text, text_len(name) + 1))
                return i;
        } else if (same_start(name, text, static_cast<std::size_t>(sep))) {
            return i;
        }
    }
    return -1;
}

int16_t args_has_option(arg_set* set, const char* name)
{
    return args_option_index(set, name) >= 0 ? 1 : 0;
}

const char* args_option_value(arg_set* set, const char* name)
{
    int16_t i = args_option_index(set, name);
    if (i < 0)
        return nullptr;
    int16_t sep = args_find_sep(set->options[i]);
    return sep < 0 ? nullptr : set->options[i] + sep + 1;
}

int16_t args_option_value_len(arg_set* set, const char* name)
{
    const char* value = args_option_value(set, name);
    return value == nullptr ? 0 : static_cast<int16_t>(text_len(value));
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

const char* args_option(arg_set* set, int16_t n)
{
    if (n < 1 || n > set->option_count)
        return nullptr;
    return set->options[n - 1];
}
