// The desktop's gdk-pixbuf loader (desktop/pixbuf/io_vexa.cpp) through its
// own functions, as gdk-pixbuf calls them (fill_vtable, begin_load,
// load_increment, stop_load), without gdk-pixbuf's module loading.
//
// The first byte chooses how the rest, the file, is handed over: its low 7
// bits plus one are the piece size, and its top bit has the size callback
// ask for the size only (a zero size, as gdk_pixbuf_get_file_info does).
// A file the size rule takes (576, 256 or 384 bytes, or longer: its first
// 576) gives one picture of that size whose every pixel is the grey of its
// level; any other length gives a GError and no picture.
#include <cstdio>
#include <cstring>
#include <string>

#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>

#include "fuzz_io.h"
#include "vexa.h"
#include "vexa_levels.h"

extern "C" void fill_vtable(GdkPixbufModule* module);

namespace {

struct seen {
    bool size_only = false;
    int sized = 0, prepared = 0, updated = 0;
    int width = -1, height = -1;
    const uint8_t* file = nullptr;
};

void on_size(gint* width, gint* height, gpointer user_data)
{
    auto* s = static_cast<seen*>(user_data);
    ++s->sized;
    s->width = *width;
    s->height = *height;
    if (s->size_only)
        *width = *height = 0;
}

// Every pixel checked: untraced, so that the fuzzer is steered by the loader.
FUZZ_UNTRACED void on_prepared(GdkPixbuf* pixbuf, GdkPixbufAnimation* anim, gpointer user_data)
{
    auto* s = static_cast<seen*>(user_data);
    ++s->prepared;
    FUZZ_CHECK(anim == nullptr);
    FUZZ_CHECK(gdk_pixbuf_get_width(pixbuf) == s->width && gdk_pixbuf_get_height(pixbuf) == s->height);
    FUZZ_CHECK(gdk_pixbuf_get_n_channels(pixbuf) == 3 && !gdk_pixbuf_get_has_alpha(pixbuf));
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < s->height; ++y) {
        for (int x = 0; x < s->width; ++x) {
            const int at = y * s->width + x;
            const int level = (s->file[at / 4] >> (2 * (at % 4))) & 3;
            const guchar* p = pixels + y * stride + 3 * x;
            FUZZ_CHECK(p[0] == VEXA_GREY[level] && p[1] == VEXA_GREY[level] && p[2] == VEXA_GREY[level]);
        }
    }
}

void on_updated(GdkPixbuf*, int x, int y, int width, int height, gpointer user_data)
{
    auto* s = static_cast<seen*>(user_data);
    ++s->updated;
    FUZZ_CHECK(x == 0 && y == 0 && width == s->width && height == s->height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t n)
{
    if (n == 0)
        return 0;
    const size_t piece = (data[0] & 0x7F) + 1u;
    seen s;
    s.size_only = (data[0] & 0x80) != 0;
    s.file = data + 1;
    const size_t length = n - 1;

    GdkPixbufModule module;
    std::memset(&module, 0, sizeof module);
    fill_vtable(&module);
    FUZZ_CHECK(module.begin_load && module.load_increment && module.stop_load && !module.load && !module.save);
    GError* error = nullptr;
    gpointer context = module.begin_load(on_size, on_prepared, on_updated, &s, &error);
    FUZZ_CHECK(context != nullptr && error == nullptr);
    for (size_t at = 0; at < length; at += piece) {
        const size_t k = length - at < piece ? length - at : piece;
        FUZZ_CHECK(module.load_increment(context, s.file + at, static_cast<guint>(k), &error));
        FUZZ_CHECK(error == nullptr);
    }
    const gboolean done = module.stop_load(context, &error);

    const vexa_size_row* row = vexa_size_of_bytes(length < 576 ? static_cast<int32_t>(length) : 576);
    if (row == nullptr) {
        FUZZ_CHECK(!done && error != nullptr && error->domain == GDK_PIXBUF_ERROR);
        char want[80];
        std::snprintf(want, sizeof want, "the file is %zu bytes, the length of no vexa image", length);
        FUZZ_CHECK(std::strcmp(error->message, want) == 0);
        FUZZ_CHECK(s.sized == 0 && s.prepared == 0 && s.updated == 0);
        g_error_free(error);
        return 0;
    }
    FUZZ_CHECK(done && error == nullptr);
    FUZZ_CHECK(s.sized == 1 && s.width == row->width && s.height == row->height);
    const int pictures = s.size_only ? 0 : 1;
    FUZZ_CHECK(s.prepared == pictures && s.updated == pictures);
    return 0;
}
