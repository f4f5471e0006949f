// A library user's program that prints with the C library around the
// library's own prints: each line must come out where it was printed, on
// standard output (a pipe) and on standard error (made fully buffered
// here), without an fflush of the program's own.
// Usage: order VEXA_FILE MISSING_FILE
#include <cstdio>
#include <cstdlib>

#include "args.h"
#include "dos_out.h"
#include "screen_text.h"
#include "vexa.h"

int main(int argc, char** argv)
{
    static char err_buf[BUFSIZ];
    std::setvbuf(stderr, err_buf, _IOFBF, sizeof err_buf);
    arg_set* args = args_parse(static_cast<int16_t>(argc), argv);
    vexa_image* img = vexa_new();
    vexa_image* other = vexa_new();
    if (args == nullptr || img == nullptr || other == nullptr || argc != 3)
        return 2;

    std::printf("printf before the picture\n");
    if (!vexa_load(img, argv[1]))
        return 2;
    vexa_print_text(img);
    std::printf("printf after the picture\n");
    vexa_info(img);
    std::printf("printf after vexa_info\n");
    args_dump(args);
    std::printf("printf after args_dump\n");
    plat_printf(PLAT_STDOUT, "plat_printf\n");
    std::printf("printf at the end\n");

    std::fprintf(stderr, "fprintf before vexa_load\n");
    vexa_load(other, argv[2]);
    std::fprintf(stderr, "fprintf before vexa_load_text\n");
    vexa_load_text(other, argv[2]);
    std::fprintf(stderr, "fprintf before vexa_save\n");
    vexa_save(img, argv[2]);
    std::fprintf(stderr, "fprintf before screen_text_prepare\n");
    std::free(screen_text_prepare("\xff", SCREEN_TEXT_UTF8));
    std::fprintf(stderr, "fprintf at the end\n");

    args_free(args);
    vexa_free(other);
    vexa_free(img);
    return 0;
}
