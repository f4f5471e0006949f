// img2vexa -screen (img2vexa_screen.h).
#include "img2vexa_screen.h"

#include <cerrno>
#include <cstring>

#include "dos_out.h"
#include "host_folder.h"
#include "picture.h"
#include "tool_report.h"
#include "write_file.h"

namespace {

constexpr int TILE_WIDTH = PICTURE_MAX_WIDTH / IMG2VEXA_TILE_COLUMNS;   // 64
constexpr int TILE_HEIGHT = PICTURE_MAX_HEIGHT / IMG2VEXA_TILE_ROWS;    // 24
constexpr int TILE_BYTES = TILE_WIDTH * TILE_HEIGHT / 4;                // 384: a vexa image of 64 x 24
constexpr const char* BATCH_NAME = "SHOW.BAT";

// The packed pixels of the tile at row r, column c.
std::vector<uint8_t> tile_bytes(const std::vector<uint8_t>& levels, int r, int c)
{
    // The bytes must start at 0, since the pixels are put in with |=.
    std::vector<uint8_t> bytes(TILE_BYTES, 0);
    for (int y = 0; y < TILE_HEIGHT; ++y) {
        const uint8_t* row = levels.data() + static_cast<std::size_t>(r * TILE_HEIGHT + y) * PICTURE_MAX_WIDTH +
                             static_cast<std::size_t>(c * TILE_WIDTH);
        for (int x = 0; x < TILE_WIDTH; ++x) {
            const int at = y * TILE_WIDTH + x;
            // Four pixels a byte, the leftmost in the lowest two bits: levels 3, 0, 1, 2 give 3 +
            // 0 + 16 + 128 = 147. The mask keeps a level above 3 out of its neighbours' bits.
            bytes[static_cast<std::size_t>(at / 4)] |= static_cast<uint8_t>((row[x] & 3) << (2 * (at % 4)));
        }
    }
    return bytes;
}

// Removes the files named of the folder, then the folder.
void remove_written(const std::string& folder, const std::vector<std::string>& names)
{
    // The files go first, so that the folder is empty when it is removed.
    for (const std::string& name : names)
        host_remove_file((folder + "/" + name).c_str());
    host_remove_folder(folder.c_str());
}

}  // namespace

// Names stay distinct only while rows and columns are single digits: with larger grids (1, 11) and
// (11, 1) would both be T111.VXA.
std::string img2vexa_tile_name(int r, int c) { return "T" + std::to_string(r) + std::to_string(c) + ".VXA"; }

std::string img2vexa_screen_batch()
{
    std::string bat = "@ECHO OFF\r\n";
    for (int r = 0; r < IMG2VEXA_TILE_ROWS; ++r) {
        // Row 3, column 7 gives "vexashow T37.VXA 448 72".
        for (int c = 0; c < IMG2VEXA_TILE_COLUMNS; ++c)
            bat += "vexashow " + img2vexa_tile_name(r, c) + " " + std::to_string(c * TILE_WIDTH) + " " +
                   std::to_string(r * TILE_HEIGHT) + "\r\n";
    }
    return bat;
}

bool img2vexa_write_screen(const std::vector<uint8_t>& levels, const char* dir)
{
    if (levels.size() != static_cast<std::size_t>(PICTURE_MAX_WIDTH) * PICTURE_MAX_HEIGHT) {
        errno = EINVAL;
        tool_report(TOOL_CANNOT_WRITE, dir, std::strerror(errno));
        return false;
    }
    // The name without the separators it may end in ("out/" is out).
    std::string wanted = dir;
    // Without this "out/" would put the temporary folder inside out instead of beside it. A lone
    // "/" is kept.
    while (wanted.size() > 1 && (wanted.back() == '/' || wanted.back() == '\\'))
        wanted.pop_back();

    // A fresh folder beside it, the first free name of DIR.~vx0, .~vx1, ...
    std::string temp;
    bool made = false;
    for (int n = 0; n < 1000 && !made; ++n) {
        temp = wanted + ".~vx" + std::to_string(n);
        made = host_make_folder(temp.c_str());
        // Only a name already taken is worth another try; any other error would most likely meet
        // the next name too. errno stays as the failed call left it, for the report below.
        if (!made && errno != EEXIST)
            break;
    }
    if (!made) {
        tool_report(TOOL_CANNOT_WRITE, temp.c_str(), std::strerror(errno));
        return false;
    }

    std::vector<std::string> written;
    // Only names written in full are added to written, which is the list the clean-up removes. A
    // failure is reported here, so the loops below just stop.
    const auto write = [&](const std::string& name, const void* bytes, std::size_t n) {
        const std::string path = temp + "/" + name;
        plat_result r;
        if (plat_write_file_result(path.c_str(), bytes, static_cast<int32_t>(n), &r)) {
            written.push_back(name);
            return true;
        }
        tool_report(r);
        return false;
    };
    bool ok = true;
    for (int r = 0; r < IMG2VEXA_TILE_ROWS && ok; ++r) {
        for (int c = 0; c < IMG2VEXA_TILE_COLUMNS && ok; ++c) {
            const std::vector<uint8_t> bytes = tile_bytes(levels, r, c);
            ok = write(img2vexa_tile_name(r, c), bytes.data(), bytes.size());
        }
    }
    if (ok) {
        const std::string bat = img2vexa_screen_batch();
        ok = write(BATCH_NAME, bat.data(), bat.size());
    }
    // The target gets its name only once all files are in. Until then everything stands under
    // temp, and the target has not been touched.
    if (ok && !host_move_folder(temp.c_str(), wanted.c_str())) {
        // Copied at once, since the calls that follow may change errno.
        const int err = errno;
        if (err == ENOTEMPTY || err == ENOTDIR)
            plat_printf(PLAT_STDERR, "%s exists and is not an empty folder: nothing written\n", wanted.c_str());
        else
            tool_report(TOOL_CANNOT_WRITE, wanted.c_str(), std::strerror(err));
        ok = false;
    }
    // Covers a failed write and a failed move alike; it works on temp alone, so whatever stands at
    // the target is left as it is.
    if (!ok)
        remove_written(temp, written);
    return ok;
}
