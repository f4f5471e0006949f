// img2vexa's option words through its own table and checks (core_options.h).
#include "core_options.h"

#include <cstdint>
#include <vector>

#include "args.h"
#include "core_capture.h"
#include "img2vexa_options.h"
#include "tool_files.h"
#include "tool_options.h"

namespace {

constexpr const char* PROG = "img2vexa";

}  // namespace

bool core_read_img2vexa_words(const char* const* words, int count, picture_options* opt, std::string* message)
{
    // The command line img2vexa would have: the words between its name
    // and the two files.
    std::vector<const char*> argv{PROG};
    argv.insert(argv.end(), words, words + count);
    argv.push_back("picture");
    argv.push_back("vexa_file");
    if (argv.size() > static_cast<std::size_t>(INT16_MAX)) {
        *message = "too many arguments";
        return false;
    }
    arg_set* args = tool_parse(static_cast<int16_t>(argv.size()), argv.data());
    if (args == nullptr) {
        *message = "out of memory";
        return false;
    }
    img2vexa_given g;
    const std::vector<tool_option> table = img2vexa_options(opt, &g);
    core_capture_begin();
    const img2vexa_verdict verdict = img2vexa_read_options(args, PROG, table, g, opt);
    args_free(args);
    switch (verdict.what) {
    case img2vexa_verdict::ok:
        // An import makes one vexa image: the modes that write many files
        // are the program's.
        if (g.screen || g.sheet_width > 0) {
            *message = std::string(PROG) + ": " + (g.screen ? "-screen" : "-sheet") +
                       " writes many files: an import makes one vexa image";
            return false;
        }
        return true;
    case img2vexa_verdict::bad_option:  // img2vexa's line is the one the table said
        *message = core_capture_error_line();
        break;
    case img2vexa_verdict::clash:
        *message = std::string(PROG) + ": " + verdict.text;
        break;
    case img2vexa_verdict::parameters:
        *message = img2vexa_usage(PROG, table);
        break;
    }
    return false;
}
