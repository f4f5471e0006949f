// png2vexa's reader on random and mutated PNG files, at every scale, exact
// and quantised.  Whatever it reads must be a vexa image that goes out to a
// PNG and back to the same bytes; whatever it refuses, it refuses with one
// line naming the file.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_io.h"
#include "png_bridge.h"
#include "vexa.h"

namespace {

void check_refusal(const std::string& err)
{
    FUZZ_CHECK(err.compare(0, 2, "in") == 0 || err.compare(0, 6, "cannot") == 0);
    FUZZ_CHECK(err.size() >= 2 && err.compare(err.size() - 2, 2, "\r\n") == 0);
    FUZZ_CHECK(err.find("\r\n") == err.size() - 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t n)
{
    for (int quantise = 0; quantise < 2; ++quantise) {
        for (int scale = 1; scale <= PNG_BRIDGE_MAX_SCALE; ++scale) {
            png_bridge_options opt;
            opt.scale = scale;
            opt.quantise = quantise != 0;
            vexa_image img{};
            int16_t ok;
            std::string err;
            {
                silent_streams quiet;
                ok = png_bridge_decode(data, n, "in", opt, &img);
                err = quiet.err;
            }
            if (!ok) {
                FUZZ_CHECK(img.size == 0 && img.height == 0);
                check_refusal(err);
                continue;
            }
            FUZZ_CHECK(err.empty());
            FUZZ_CHECK(img.size == 576 || img.size == 256 || img.size == 384);
            FUZZ_CHECK(img.height * img.width == img.size * 4);

            // Out and back in, exactly; and reversed, every level flipped.
            std::vector<uint8_t> png;
            std::string why;
            FUZZ_CHECK(png_bridge_encode(&img, opt, &png, &why));
            for (int reverse = 0; reverse < 2; ++reverse) {
                png_bridge_options back = opt;
                back.quantise = false;
                back.reverse = reverse != 0;
                vexa_image again{};
                silent_streams quiet;
                FUZZ_CHECK(png_bridge_decode(png.data(), png.size(), "again", back, &again) == 1);
                FUZZ_CHECK(again.size == img.size);
                for (int32_t i = 0; i < img.size; ++i)
                    FUZZ_CHECK(again.pixels[i] == (reverse ? static_cast<uint8_t>(~img.pixels[i]) : img.pixels[i]));
            }
        }
    }
    return 0;
}
