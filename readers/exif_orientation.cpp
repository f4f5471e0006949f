// The EXIF orientation through libexif (exif_orientation.h).
#include "exif_orientation.h"

#include <cstring>
#include <vector>

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

namespace {

// The block's one ExifData, let go of on every way out.
struct exif_block {
    ExifData* data = exif_data_new();
    exif_block() = default;
    exif_block(const exif_block&) = delete;
    exif_block& operator=(const exif_block&) = delete;
    ~exif_block()
    {
        if (data != nullptr)
            exif_data_unref(data);
    }
};

}  // namespace

int exif_orientation(const uint8_t* data, std::size_t n)
{
    if (data == nullptr || n < 8 || n > EXIF_MAX_BYTES)
        return 1;
    // libexif takes the block after the header a JPEG's APP1 gives it, and
    // looks for JPEG markers in one without.
    static const uint8_t HEADER[6] = {'E', 'x', 'i', 'f', 0, 0};
    std::vector<uint8_t> buf(sizeof HEADER + n);
    std::memcpy(buf.data(), HEADER, sizeof HEADER);
    std::memcpy(buf.data() + sizeof HEADER, data, n);

    exif_block block;
    if (block.data == nullptr)
        return 1;
    // As the file has it: no entries made up where the standard wants them,
    // nothing of a maker's note rewritten.
    exif_data_unset_option(block.data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_option(block.data, EXIF_DATA_OPTION_DONT_CHANGE_MAKER_NOTE);
    exif_data_load_data(block.data, buf.data(), static_cast<unsigned int>(buf.size()));

    ExifEntry* e = exif_content_get_entry(block.data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (e == nullptr || e->format != EXIF_FORMAT_SHORT || e->components < 1 || e->data == nullptr || e->size < 2)
        return 1;
    const ExifShort o = exif_get_short(e->data, exif_data_get_byte_order(block.data));
    return o >= 1 && o <= 8 ? o : 1;
}

bool exif_orientation_read_here() { return true; }
