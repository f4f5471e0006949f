// The argument set on arbitrary argument vectors: the input split at NUL
// bytes into argv[0], argv[1], ...
#include <cstring>
#include <string>
#include <vector>

#include "args.h"
#include "fuzz_io.h"
#include "support/alloc_counter.h"

// More words find nothing that 32 would not (the set grows a word at a time
// and its counts are 16-bit, far beyond either), and cost time on every
// input: each name below is looked up among all the options.
constexpr size_t MAX_WORDS = 32;
// The words looked up as names, besides the fixed ones.
constexpr size_t MAX_NAMES = 12;
// Nor do longer words: a DOS command line holds at most 127 characters, and
// every lookup below copies and compares each word's text with every
// option's, so a few long words would cost as much as many inputs.
constexpr size_t MAX_INPUT = 512;

// The two rules, written out plainly: an option's name is its text before
// its first ":" or "=".  (On the C strings as they stand, with no copy, and
// untraced: the checks below apply them to every option for every name.)
FUZZ_UNTRACED bool prefix_rule(const char* option, const char* name)
{
    const size_t sep = std::strcspn(option, ":=");
    if (option[sep] == '\0')
        return std::strcmp(option, name) == 0;
    return std::strncmp(name, option, sep) == 0;
}

FUZZ_UNTRACED bool exact_rule(const char* option, const char* name)
{
    const size_t sep = std::strcspn(option, ":=");
    return std::strlen(name) == sep && std::strncmp(option, name, sep) == 0;
}

extern "C" FUZZ_UNTRACED int LLVMFuzzerTestOneInput(const uint8_t* data, size_t n)
{
    n = n < MAX_INPUT ? n : MAX_INPUT;
    std::vector<std::string> words(1);
    words.reserve(MAX_WORDS);
    for (size_t i = 0; i < n && words.size() < MAX_WORDS; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    std::vector<const char*> argv;
    argv.reserve(words.size());
    for (const std::string& w : words)
        argv.push_back(w.c_str());

    silent_streams quiet;
    alloc_counter counter;
    arg_set* set = args_parse(static_cast<int16_t>(argv.size()), argv.data());
    FUZZ_CHECK(set != nullptr);

    // Counts add up and every stored string is its argument.
    FUZZ_CHECK(set->param_count + set->option_count == static_cast<int>(argv.size()) - 1);
    int16_t p = 0, o = 0;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        bool option = !w.empty() && (w[0] == '-' || (w[0] == '/' && w.find('/', 1) == std::string::npos));
        if (option) {
            FUZZ_CHECK(std::strcmp(set->options[o++], w.c_str() + 1) == 0);
        } else {
            ++p;
            FUZZ_CHECK(std::strcmp(args_param(set, p), w.c_str()) == 0);
            FUZZ_CHECK(args_param_len(set, p) == static_cast<int16_t>(w.size()));
        }
    }
    FUZZ_CHECK(args_param(set, static_cast<int16_t>(p + 1)) == nullptr);
    const std::string& path = words[0];
    size_t slash = path.rfind('\\');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    FUZZ_CHECK(base == args_progname(set));

    // The first words, and a few fixed names, as a lookup: the value, when
    // there is one, lies inside the option that matched.
    std::vector<const char*> names = {"r", "", "x", "rx"};
    for (size_t i = 1; i < words.size() && i <= MAX_NAMES; ++i)
        names.push_back(words[i].c_str());
    for (const char* name : names) {
        int16_t want_prefix = -1, want_exact = -1;
        for (int16_t i = set->option_count - 1; i >= 0; --i) {
            if (prefix_rule(set->options[i], name))
                want_prefix = i;
            if (exact_rule(set->options[i], name))
                want_exact = i;
        }
        FUZZ_CHECK(args_find_option(set, name, args_prefix_match) == want_prefix);
        FUZZ_CHECK(args_find_option(set, name, args_exact_match) == want_exact);
        int16_t idx = args_option_index(set, name);
        FUZZ_CHECK(idx == want_prefix);
        FUZZ_CHECK(args_has_option(set, name) == (idx >= 0 ? 1 : 0));
        const char* v = args_option_value(set, name);
        if (v != nullptr) {
            const char* text = set->options[idx];
            FUZZ_CHECK(v > text && v <= text + std::strlen(text));
            FUZZ_CHECK(args_option_value_len(set, name) == static_cast<int16_t>(std::strlen(v)));
        }
    }
    // The known-options check names the first option that none of the
    // names (the fixed ones) answers to exactly.
    static const char* const known[] = {"r", "", "x", "rx", nullptr};
    int16_t want_unknown = -1;
    for (int16_t i = 0; i < set->option_count && want_unknown < 0; ++i) {
        const char* option = set->options[i];
        if (!exact_rule(option, "r") && !exact_rule(option, "") && !exact_rule(option, "x") && !exact_rule(option, "rx"))
            want_unknown = i;
    }
    FUZZ_CHECK(args_unknown_option(set, known) == want_unknown);
    args_dump(set);
    args_free(set);
    FUZZ_CHECK(counter.live() == 0);
    return 0;
}
