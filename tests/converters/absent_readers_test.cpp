// A build without the library of a format still knows the format by its
// first bytes, and refuses such a file saying which library it lacks.
// Built where at least one of giflib, libwebp, SDL2 and libheif is absent;
// VEXA_TEST_NO_<READER> names each.
#include "decoded_fixture.h"

TEST(absent_readers, AFormatWithoutItsLibraryIsRefusedSayingSo)
{
    const struct {
        const char* what;
        std::string head;
        const char* line;
        bool absent;
    } cases[] = {
        {"GIF", std::string("GIF89a\x01\0\x01\0\0\0\0;", 14),
         "in is a GIF, which this build of img2vexa does not read (it was built without giflib)",
#ifdef VEXA_TEST_NO_GIF
         true
#else
         false
#endif
        },
        {"WebP", std::string("RIFF\x04\0\0\0WEBP", 12),
         "in is a WebP, which this build of img2vexa does not read (it was built without libwebp)",
#ifdef VEXA_TEST_NO_WEBP
         true
#else
         false
#endif
        },
        {"BMP", std::string("BM\x3a\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18) + std::string(40, '\0'),
         "in is a BMP, which this build of img2vexa does not read (it was built without SDL2)",
#ifdef VEXA_TEST_NO_BMP
         true
#else
         false
#endif
        },
        {"HEIC", std::string("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24),
         "in is a HEIC, which this build of img2vexa does not read (it was built without libheif)",
#ifdef VEXA_TEST_NO_HEIF
         true
#else
         false
#endif
        },
        {"AVIF", std::string("\0\0\0\x14" "ftypavif\0\0\0\0mif1", 20),
         "in is an AVIF, which this build of img2vexa does not read (it was built without libheif)",
#ifdef VEXA_TEST_NO_HEIF
         true
#else
         false
#endif
        },
    };
    for (const auto& c : cases) {
        if (!c.absent)
            continue;
        SCOPED_TRACE(c.what);
        const picture_got got = read_picture(c.head, "in");
        EXPECT_FALSE(got.ok);
        EXPECT_EQ(got.err, c.line);
    }
}
