// In-process micro-benchmarks of the hot paths.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "args.h"
#include "vexa.h"
#include "dos_out.h"
#include "gr.h"

namespace {

// Shared by the drawing benchmarks and the memset one, so all of them write to the same memory.
uint8_t window[GR_WINDOW_BYTES];

// Built once, on the first call, and kept for the whole run; later callers get the same picture.
// Its size of 576 bytes is 48 x 48 pixels at four to a byte.
vexa_image* sample_image()
{
    static vexa_image* img = [] {
        vexa_image* i = vexa_new();
        // The cast keeps the low eight bits: k = 4 gives 303, stored as 47.
        for (int k = 0; k < VEXA_MAX_BYTES; ++k)
            i->pixels[k] = static_cast<uint8_t>(k * 73 + 11);
        i->size = 576;
        vexa_lookup_size(i);
        return i;
    }();
    return img;
}

void BM_vexa_draw_48x48(benchmark::State& state)
{
    gr_set_window(window);
    vexa_image* img = sample_image();
    for (auto _ : state) {
        // 101 is 4 * 25 + 1, so the picture starts one pixel into a byte of the window.
        vexa_draw(img, 101, 37);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_vexa_draw_48x48);

void BM_gr_clear(benchmark::State& state)
{
    gr_set_window(window);
    uint8_t level = 0;
    for (auto _ : state) {
        gr_clear(level++ & 3);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_gr_clear);

// The same 38,400 visible bytes set with memset, row by row.
void BM_memset_visible_area(benchmark::State& state)
{
    uint8_t level = 0;
    for (auto _ : state) {
        // Multiplying by 0x55 repeats the two-bit level in all four pixels of a byte: 2 becomes
        // 0xAA.
        int value = (level++ & 3) * 0x55;
        for (int y = 0; y < GR_HEIGHT; ++y)
            std::memset(window + y * GR_PITCH, value, GR_WIDTH / 4);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_memset_visible_area);

// Each call overwrites the string, so it holds the last chunk only and does not grow with the
// iterations.
int32_t discard(void* ctx, const uint8_t* bytes, int32_t n)
{
    auto* s = static_cast<std::string*>(ctx);
    s->assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    return n;
}

void BM_vexa_print_text_48x48(benchmark::State& state)
{
    std::string sink;
    plat_set_sink(PLAT_STDOUT, discard, &sink);
    vexa_image* img = sample_image();
    for (auto _ : state) {
        vexa_print_text(img);
        plat_flush(PLAT_STDOUT);
    }
    // The sink's context is the local string, so it must be unhooked before that goes out of
    // scope.
    plat_set_sink(PLAT_STDOUT, nullptr, nullptr);
}
BENCHMARK(BM_vexa_print_text_48x48);

void BM_vexa_load_text_48x48(benchmark::State& state)
{
    std::string path = "/tmp/vexa-bench-" + std::to_string(getpid()) + ".txt";
    {
        std::string text;
        for (int r = 0; r < 48; ++r)
            text += std::string(48, "% ./"[r & 3]) + "\r\n";
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    for (auto _ : state) {
        vexa_image* img = vexa_new();
        benchmark::DoNotOptimize(vexa_load_text(img, path.c_str()));
        vexa_free(img);
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_vexa_load_text_48x48);

void BM_args_parse_8(benchmark::State& state)
{
    // Four options and four parameters after the program name; "/x:y" has no second slash and so
    // counts as an option.
    const char* argv[] = {"C:\\BIN\\VEXASHOW.EXE", "-r", "face.vxa", "100", "50", "/q", "-v=3", "extra", "/x:y"};
    for (auto _ : state) {
        arg_set* set = args_parse(9, argv);
        benchmark::DoNotOptimize(args_has_option(set, "r"));
        args_free(set);
    }
}
BENCHMARK(BM_args_parse_8);

}  // namespace

BENCHMARK_MAIN();
