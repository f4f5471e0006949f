"""The desktop's loader for vexa images, through gdk-pixbuf itself.

A private loaders cache (gdk-pixbuf-query-loaders over the built module,
named by GDK_PIXBUF_MODULE_FILE) and a private MIME database
(update-mime-database over converters/vexa-mime.xml, the only one named by
XDG_DATA_HOME and XDG_DATA_DIRS): nothing of the system's is read or
changed.  Set by CTest: VEXA_PIXBUF_MODULE, VEXA_QUERY_LOADERS,
VEXA_MIME_XML, VEXA2PNG, VEXA_SAMPLES, VEXA_GDK_PIXBUF_THUMBNAILER.
Run as: python3 -m unittest pixbuf_loader_test.CLASS
"""
import atexit
import os
import shutil
import subprocess
import tempfile
import unittest

WORK = tempfile.mkdtemp(prefix="vexa-pixbuf-")
atexit.register(shutil.rmtree, WORK, True)


def _private_setup():
    # Named before anything runs: update-mime-database warns of a database
    # its environment does not name, and gdk-pixbuf and GIO read them once.
    cache = os.path.join(WORK, "loaders.cache")
    os.environ["GDK_PIXBUF_MODULE_FILE"] = cache
    os.environ["XDG_DATA_HOME"] = os.path.join(WORK, "home")
    os.environ["XDG_DATA_DIRS"] = os.path.join(WORK, "data")
    os.makedirs(os.path.join(WORK, "home"))
    mime = os.path.join(WORK, "data", "mime")
    os.makedirs(os.path.join(mime, "packages"))
    shutil.copyfile(os.environ["VEXA_MIME_XML"], os.path.join(mime, "packages", "vexa.xml"))
    subprocess.run(["update-mime-database", mime], check=True)
    with open(cache, "w") as out:
        subprocess.run([os.environ["VEXA_QUERY_LOADERS"], os.environ["VEXA_PIXBUF_MODULE"]],
                       stdout=out, check=True)
    return cache


CACHE = _private_setup()

import gi  # noqa: E402

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, GLib  # noqa: E402

SIZES = {576: (48, 48), 256: (32, 32), 384: (64, 24)}


def samples():
    folder = os.environ["VEXA_SAMPLES"]
    return sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.endswith(".vxa"))


def write(name, data):
    path = os.path.join(WORK, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def rows(pixbuf):
    """The picture as a list of rows of RGB bytes, without the rows' padding."""
    data = pixbuf.get_pixels()
    n = pixbuf.get_n_channels()
    stride = pixbuf.get_rowstride()
    w = pixbuf.get_width()
    return [bytes(data[y * stride:y * stride + w * n]) for y in range(pixbuf.get_height())]


def load_with(loader, data, piece):
    for at in range(0, len(data), piece):
        loader.write(data[at:at + piece])
    loader.close()
    return loader.get_pixbuf()


def load_png(path):
    """A PNG through gdk-pixbuf's own PNG loader, by its type (the private
    MIME database knows no PNG)."""
    with open(path, "rb") as f:
        return load_with(GdkPixbuf.PixbufLoader.new_with_type("png"), f.read(), 1 << 16)


class Registration(unittest.TestCase):
    def test_cache_names_the_module_by_mime_type_and_name(self):
        with open(CACHE) as f:
            text = f.read()
        self.assertIn("libpixbufloader-vexa.so", text)
        self.assertIn('"image/x-vexa"', text)
        self.assertIn('"vxa"', text)
        formats = {f.get_name(): f for f in GdkPixbuf.Pixbuf.get_formats()}
        self.assertIn("vexa", formats)
        fmt = formats["vexa"]
        self.assertEqual(fmt.get_mime_types(), ["image/x-vexa"])
        self.assertEqual(fmt.get_extensions(), ["vxa"])
        self.assertFalse(fmt.is_writable())

    def test_file_info_by_name(self):
        for path in samples():
            fmt, w, h = GdkPixbuf.Pixbuf.get_file_info(path)
            self.assertIsNotNone(fmt, path)
            self.assertEqual(fmt.get_name(), "vexa", path)
            self.assertEqual((w, h), SIZES[os.path.getsize(path)], path)


class Loading(unittest.TestCase):
    def test_samples_are_the_pictures_vexa2png_makes(self):
        if not os.environ.get("VEXA2PNG"):
            self.skipTest("vexa2png is not built (no libpng)")
        self.assertEqual(len(samples()), 3)
        for path in samples():
            pixbuf = GdkPixbuf.Pixbuf.new_from_file(path)
            self.assertEqual((pixbuf.get_width(), pixbuf.get_height()), SIZES[os.path.getsize(path)], path)
            self.assertEqual(pixbuf.get_n_channels(), 3, path)
            self.assertFalse(pixbuf.get_has_alpha(), path)
            png = os.path.join(WORK, os.path.basename(path) + ".png")
            subprocess.run([os.environ["VEXA2PNG"], path, png], check=True)
            self.assertEqual(rows(pixbuf), rows(load_png(png)), path)

    def test_levels_in_pixel_order_as_greys(self):
        # Every byte 0xE4 holds the levels 0, 1, 2, 3 from its lowest bits:
        # white, light grey, dark grey, black from the left.
        pixbuf = GdkPixbuf.Pixbuf.new_from_file(write("levels.vxa", b"\xe4" * 256))
        row = bytes([255] * 3 + [170] * 3 + [85] * 3 + [0] * 3) * 8
        self.assertEqual(rows(pixbuf), [row] * 32)

    def test_longer_file_is_read_as_its_first_576_bytes(self):
        with open(samples()[0], "rb") as f:
            head = f.read()
        self.assertEqual(len(head), 576)
        whole = GdkPixbuf.Pixbuf.new_from_file(write("long.vxa", head + b"\xff"))
        self.assertEqual(rows(whole), rows(GdkPixbuf.Pixbuf.new_from_file(samples()[0])))

    def test_lengths_of_no_image_are_refused_with_the_reason(self):
        for n in (1, 255, 383, 575):
            with self.assertRaises(GLib.Error) as caught:
                GdkPixbuf.Pixbuf.new_from_file(write("short.vxa", b"\x1b" * n))
            e = caught.exception
            self.assertEqual(e.domain, "gdk-pixbuf-error-quark", n)
            self.assertEqual(e.code, int(GdkPixbuf.PixbufError.CORRUPT_IMAGE), n)
            # gdk-pixbuf puts "Failed to load image “NAME”: " in front.
            self.assertTrue(e.message.endswith(": the file is %d bytes, the length of no vexa image" % n), e.message)
        # No bytes at all reach the module only through a loader of its
        # type (gdk-pixbuf refuses an empty file before it picks a module).
        loader = GdkPixbuf.PixbufLoader.new_with_type("vexa")
        with self.assertRaises(GLib.Error) as caught:
            loader.close()
        self.assertEqual(caught.exception.message, "the file is 0 bytes, the length of no vexa image")
        self.assertIsNone(loader.get_pixbuf())

    def test_incremental_in_pieces_of_one_byte(self):
        for path in samples():
            with open(path, "rb") as f:
                data = f.read()
            loader = GdkPixbuf.PixbufLoader.new_with_mime_type("image/x-vexa")
            told = []
            loader.connect("size-prepared", lambda _l, w, h: told.append((w, h)))
            pixbuf = load_with(loader, data, 1)
            self.assertEqual(told, [SIZES[len(data)]], path)
            self.assertEqual(rows(pixbuf), rows(GdkPixbuf.Pixbuf.new_from_file(path)), path)


class Thumbnailer(unittest.TestCase):
    def test_gdk_pixbuf_thumbnailer_makes_a_png(self):
        for path in samples():
            out = os.path.join(WORK, os.path.basename(path) + ".thumb.png")
            subprocess.run([os.environ["VEXA_GDK_PIXBUF_THUMBNAILER"], "-s", "128", path, out], check=True)
            with open(out, "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n", path)
            thumb = load_png(out)
            w, h = SIZES[os.path.getsize(path)]
            self.assertLessEqual(max(thumb.get_width(), thumb.get_height()), 128, path)
            self.assertEqual(thumb.get_width() * h, thumb.get_height() * w, path)


if __name__ == "__main__":
    unittest.main()
