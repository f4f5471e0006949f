// The gdk-pixbuf loader module for vexa images: image viewers, file choosers
// and thumbnailers that use gdk-pixbuf open *.vxa files in the four greys.
//
// gdk-pixbuf finds the module through its loaders cache (made by
// gdk-pixbuf-query-loaders from fill_info) and picks it for a file of the
// MIME type image/x-vexa, which the desktop's MIME database gives every
// *.vxa name (converters/vexa-mime.xml).  The format has no magic bytes, so
// the module's signature is empty: it is chosen by name, never by content.
//
// Loading is incremental, the way an image viewer feeds a file: begin_load
// makes the state, load_increment gathers the bytes (only the first 576
// are kept), and stop_load reads them by the image library's rule
// (vexa_pixbuf_decode.h), makes the picture and hands it over.  A file
// whose length is no image's is refused there with a GError worded as the
// library words it.  Nothing is saved.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include "vexa_pixbuf_decode.h"

namespace {

struct load_context {
    GdkPixbufModuleSizeFunc size_func;
    GdkPixbufModulePreparedFunc prepared_func;
    GdkPixbufModuleUpdatedFunc updated_func;
    gpointer user_data;
    vexa_image img;
};

gpointer begin_load(GdkPixbufModuleSizeFunc size_func, GdkPixbufModulePreparedFunc prepared_func,
                    GdkPixbufModuleUpdatedFunc updated_func, gpointer user_data, GError** /*error*/)
{
    auto* c = g_new0(load_context, 1);
    c->size_func = size_func;
    c->prepared_func = prepared_func;
    c->updated_func = updated_func;
    c->user_data = user_data;
    vexa_pixbuf_start(&c->img);
    return c;
}

gboolean load_increment(gpointer context, const guchar* buf, guint size, GError** /*error*/)
{
    vexa_pixbuf_gather(&static_cast<load_context*>(context)->img, buf, size);
    return TRUE;
}

// The picture of the bytes gathered, handed to the loader's callbacks.
gboolean finish(load_context* c, GError** error)
{
    plat_result r;
    if (!vexa_pixbuf_finish(&c->img, &r)) {
        char line[200];
        plat_result_text(r, line, sizeof line);
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, line);
        return FALSE;
    }
    const int width = c->img.width;
    const int height = c->img.height;
    if (c->size_func != nullptr) {
        // The size asked for is left to gdk-pixbuf to scale to; a zero
        // asks only for the size (gdk_pixbuf_get_file_info).
        int w = width;
        int h = height;
        c->size_func(&w, &h, c->user_data);
        if (w == 0 || h == 0)
            return TRUE;
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    if (pixbuf == nullptr) {
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                            "not enough memory for the picture");
        return FALSE;
    }
    vexa_pixbuf_rgb_rows(&c->img, gdk_pixbuf_get_pixels(pixbuf),
                         static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf)));
    if (c->prepared_func != nullptr)
        c->prepared_func(pixbuf, nullptr, c->user_data);
    if (c->updated_func != nullptr)
        c->updated_func(pixbuf, 0, 0, width, height, c->user_data);
    g_object_unref(pixbuf);  // the loader holds its own reference
    return TRUE;
}

gboolean stop_load(gpointer context, GError** error)
{
    auto* c = static_cast<load_context*>(context);
    const gboolean done = finish(c, error);
    g_free(c);
    return done;
}

}  // namespace

extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module)
{
    module->begin_load = begin_load;
    module->load_increment = load_increment;
    module->stop_load = stop_load;
}

G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info)
{
    // No bytes mark a vexa image: an empty signature, the one pattern the
    // list's end.
    static GdkPixbufModulePattern signature[] = {{nullptr, nullptr, 0}};
    static gchar* mime_types[] = {const_cast<gchar*>("image/x-vexa"), nullptr};
    static gchar* extensions[] = {const_cast<gchar*>("vxa"), nullptr};
    info->name = const_cast<gchar*>("vexa");
    info->signature = signature;
    info->domain = nullptr;
    info->description = const_cast<gchar*>("vexa image");
    info->mime_types = mime_types;
    info->extensions = extensions;
    info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
    info->disabled = FALSE;
    info->license = const_cast<gchar*>("MIT");
}

}  // extern "C"
