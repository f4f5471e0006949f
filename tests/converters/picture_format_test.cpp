// The formats told apart by their first bytes (picture_format_of): each
// signature, the near misses that are none, and an ISO BMFF file's brands,
// from the major one to a compatible one further in; and a frame past the
// first of a still format refused before it is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "picture_input.h"

namespace {

std::optional<picture_format> format_of(const std::string& head)
{
    return picture_format_of(reinterpret_cast<const uint8_t*>(head.data()), head.size());
}

// An ftyp box of the major brand and the compatible ones.
std::string ftyp(const std::string& major, const std::string& compatible)
{
    const std::size_t size = 16 + compatible.size();
    return std::string("\0\0\0", 3) + static_cast<char>(size) + "ftyp" + major + std::string(4, '\0') + compatible;
}

std::string bmp_head(char header_size) { return "BM" + std::string(12, '\0') + header_size + std::string(3, '\0'); }

}  // namespace

TEST(picture_format, EachFormatIsKnownByItsFirstBytes)
{
    using f = picture_format;
    const struct {
        const char* what;
        std::string head;
        std::optional<picture_format> format;
    } cases[] = {
        {"PNG", "\x89PNG\r\n\x1a\n", f::png},
        {"JPEG", "\xff\xd8\xff\xe0", f::jpeg},
        {"GIF87a", "GIF87a\x01\0", f::gif},
        {"GIF89a", "GIF89a\x01\0", f::gif},
        {"GIF of another version", "GIF90a\x01\0", std::nullopt},
        {"WebP", std::string("RIFF\0\0\0\0WEBPVP8L", 16), f::webp},
        {"RIFF of a sound", std::string("RIFF\0\0\0\0WAVEfmt ", 16), std::nullopt},
        {"BMP, Windows header", bmp_head(40), f::bmp},
        {"BMP, OS/2 header", bmp_head(12), f::bmp},
        {"BMP, V4 header", bmp_head(108), f::bmp},
        {"BMP, V5 header", bmp_head(124), f::bmp},
        {"BM and a header of no kind", bmp_head(41), std::nullopt},
        {"BM cut before its header's size", "BM" + std::string(14, '\0'), std::nullopt},
        {"HEIC by its major brand", ftyp("heic", "mif1heic"), f::heic},
        {"HEIC of a sequence", ftyp("hevc", "msf1"), f::heic},
        {"AVIF by its major brand", ftyp("avif", "mif1miaf"), f::avif},
        {"AVIF of a sequence", ftyp("avis", "msf1"), f::avif},
        {"mif1 with avif compatible", ftyp("mif1", "miafavif"), f::avif},
        {"mif1 alone: HEIC", ftyp("mif1", "miaf"), f::heic},
        {"an MP4 film", ftyp("isom", "iso2mp41"), std::nullopt},
        {"a text", "P2 48 48 255\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(format_of(c.head), c.format);
    }
}

TEST(picture_format, ABrandPastTheBoxIsNotLookedAt)
{
    // A box of 16 bytes (no compatible brands) followed by bytes that spell
    // "avif": not a brand of the box.
    std::string head = ftyp("isom", "");
    head += "avif";
    EXPECT_EQ(format_of(head), std::nullopt);
    // And the head cut short inside the brands reads those it holds.
    EXPECT_EQ(format_of(ftyp("mif1", "miafavif").substr(0, 20)), picture_format::heic);
}

// PNG and JPEG have one frame: another is refused before the reading.
TEST(picture_format, AFramePastTheFirstOfAStillFormatIsRefused)
{
    for (const std::string& head : {std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0'),
                                    std::string("\xff\xd8\xff\xe0", 4) + std::string(40, '\0')}) {
        std::size_t at = 0;
        const picture_read_fn source = [&](uint8_t* buf, int32_t n) {
            const std::size_t take = std::min(head.size() - at, static_cast<std::size_t>(n));
            std::copy(head.begin() + static_cast<std::ptrdiff_t>(at), head.begin() + static_cast<std::ptrdiff_t>(at + take), buf);
            at += take;
            return static_cast<int32_t>(take);
        };
        picture_rows rows;
        rows.frame = 2;
        bool sized = false;
        rows.on_size = [&](uint32_t, uint32_t, bool) {
            sized = true;
            return 1;
        };
        rows.on_pixels = [](uint32_t, uint32_t, uint32_t, const uint16_t*) {};
        read_result r;
        EXPECT_FALSE(picture_read(source, "in", rows, &r));
        EXPECT_EQ(read_result_line(r), "in has 1 frame (no frame 2)");
        EXPECT_FALSE(sized);
    }
}
