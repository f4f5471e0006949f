#include "tool_files.h"

#include <cstring>
#include <vector>

#include "dos_out.h"
#include "host_file.h"
#include "mem.h"
#include "write_file.h"

namespace {

constexpr int STDIN_HANDLE = 0;

}  // namespace

bool tool_is_standard(const char* name) { return std::strcmp(name, "-") == 0; }

const char* tool_file_label(const char* name, bool reading)
{
    if (!tool_is_standard(name))
        return name;
    return reading ? "standard input" : "standard output";
}

arg_set* tool_parse(int16_t argc, const char* const* argv)
{
    // Each "-" goes to args_parse as an empty word, which is a parameter;
    // the parameters that came from one are then made "-".  An empty word
    // the user typed stays empty.
    std::vector<const char*> words(argv, argv + argc);
    std::vector<bool> dash(words.size(), false);
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (tool_is_standard(words[i])) {
            words[i] = "";
            dash[i] = true;
        }
    }
    arg_set* args = args_parse(argc, words.data());
    if (args == nullptr)
        return nullptr;
    // The parameters are the words that are not options, in their order,
    // and no option's word is ever a parameter's text (a parameter neither
    // starts with "-" nor is "/" followed by no other "/"), so the next
    // parameter is the next word equal to it.
    int16_t next = 1;
    for (std::size_t i = 1; i < words.size() && next <= args_count(args); ++i) {
        if (std::strcmp(words[i], args_param(args, next)) != 0)
            continue;
        if (dash[i]) {
            auto* copy = static_cast<char*>(plat_malloc(2));
            if (copy == nullptr) {
                args_free(args);
                return nullptr;
            }
            std::memcpy(copy, "-", 2);
            plat_free(args->params[next - 1]);
            args->params[next - 1] = copy;
        }
        ++next;
    }
    return args;
}

int tool_open_read(const char* name) { return tool_is_standard(name) ? STDIN_HANDLE : host_open_read(name); }

void tool_close(int handle)
{
    if (handle != STDIN_HANDLE)
        host_close(handle);
}

int16_t tool_write_file(const char* name, const void* bytes, int32_t n)
{
    if (!tool_is_standard(name))
        return plat_write_file(name, bytes, n);
    if (n < 0 || (n > 0 && host_write(HOST_STDOUT, bytes, n) != n)) {
        plat_report(PLAT_WRITE_ERROR, "standard output");
        return 0;
    }
    return 1;
}

int16_t tool_load_vexa(vexa_image* img, const char* name)
{
    if (!tool_is_standard(name))
        return vexa_load(img, name);
    img->size = host_read(STDIN_HANDLE, img->pixels, VEXA_MAX_BYTES);
    return vexa_lookup_size(img);
}

int16_t tool_save_vexa(vexa_image* img, const char* name)
{
    if (!tool_is_standard(name))
        return vexa_save(img, name);
    const int32_t n = img->size >= 0 && img->size <= VEXA_MAX_BYTES ? img->size : -1;
    return tool_write_file(name, img->pixels, n);
}
