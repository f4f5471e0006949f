/*
 * Carries a reader's failure from plain data to one line of text. read_failed starts the result,
 * read_set_detail adds its words, and the caller fills in whichever numbers the status uses.
 * read_result_text picks the sentence by status, and read_result_line runs it twice, first to
 * measure and then to write. The name and kind strings must still be alive when the text is made.
 */
#include "read_result.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "read_limits.h"

read_result read_failed(read_status status, const char* name, const char* kind)
{
    read_result r;
    r.status = status;
    r.name = name;
    r.kind = kind;
    return r;
}

void read_set_detail(read_result* r, const char* fmt, ...)
{
    std::va_list args;
    va_start(args, fmt);
    // The arguments must not point into r->detail itself, since vsnprintf may not read the memory
    // it is writing.
    std::vsnprintf(r->detail, sizeof r->detail, fmt, args);
    va_end(args);
}

int32_t read_result_text(const read_result& r, char* out, int32_t size)
{
    // A negative size would turn into a huge size_t, so it counts as 0; snprintf then writes
    // nothing and out may be null.
    const size_t room = size > 0 ? static_cast<size_t>(size) : 0;
    const char* name = r.name != nullptr ? r.name : "";
    const char* kind = r.kind != nullptr ? r.kind : "picture";
    // 64-bit numbers in decimal through std::to_string, which every host's
    // C library formats alike.
    const std::string width = std::to_string(r.width), height = std::to_string(r.height);
    const unsigned long x = r.x, y = r.y;
    switch (r.status) {
    case read_status::ok:
    case read_status::stopped:
        break;
    case read_status::cannot_read:
        if (r.err != 0)
            return std::snprintf(out, room, "cannot read %s: %s", name, std::strerror(r.err));
        return std::snprintf(out, room, "cannot read %s", name);
    case read_status::out_of_memory:
        return std::snprintf(out, room, "out of memory reading %s", name);
    case read_status::empty:
        return std::snprintf(out, room, "%s is empty", name);
    case read_status::not_a_picture:
        return std::snprintf(out, room, "%s is not a PNG, JPEG, GIF, WebP, BMP, HEIC or AVIF picture", name);
    // The test for an empty kind matters because strchr also finds the NUL that ends "AEIOU",
    // which would give "an".
    case read_status::not_read_here: {
        // "an AVIF", "a GIF": the kinds are said letter by letter or as a
        // word, and only those that begin with a vowel take "an".
        const char* article = kind[0] != '\0' && std::strchr("AEIOU", kind[0]) != nullptr ? "an" : "a";
        return std::snprintf(out, room, "%s is %s %s, which this build of img2vexa does not read (it was built without %s)",
                             name, article, kind, r.detail);
    }
    case read_status::not_png:
        return std::snprintf(out, room, "%s is not a PNG", name);
    case read_status::bad_checksum:
        // The precision prints at most four characters of the detail, the length of a PNG chunk
        // name.
        return std::snprintf(out, room, "%s has a bad checksum in its %.4s chunk", name, r.detail);
    case read_status::truncated:
        return std::snprintf(out, room, "%s is a truncated %s", name, kind);
    case read_status::damaged:
        return std::snprintf(out, room, "%s is a damaged %s: %s", name, kind, r.detail);
    case read_status::no_pixels:
        return std::snprintf(out, room, "%s has no pixels", name);
    case read_status::too_large:
        return std::snprintf(out, room, "%s is too large: %s x %s pixels (at most %s)", name, width.c_str(), height.c_str(),
                             r.detail);
    case read_status::too_many_bytes:
        return std::snprintf(out, room, "%s is too large for %s", name, r.detail);
    case read_status::too_much_memory:
        return std::snprintf(out, room, "%s needs more than %s MiB to read", name,
                             std::to_string(READ_MAX_MEMORY >> 20).c_str());
    case read_status::wrong_size:
        return std::snprintf(out, room, "%s is %s x %s pixels; %s", name, width.c_str(), height.c_str(), r.detail);
    case read_status::not_a_level: {
        // White 65535 gives 257, so the levels named are 0, 21845, 43690 and 65535; white 255
        // gives 0, 85, 170 and 255.
        const unsigned long unit = r.white / 255;  // 1, or 257 at 16 bits
        return std::snprintf(out, room, "%s: pixel %lu,%lu is grey %lu, not a level (0, %lu, %lu or %lu); -quantise takes the nearest",
                             name, x, y, static_cast<unsigned long>(r.value), 85 * unit, 170 * unit,
                             static_cast<unsigned long>(r.white));
    }
    case read_status::not_one_level:
        return std::snprintf(out, room, "%s: the %lu x %lu block at pixel %lu,%lu is not one level; -quantise takes its mean",
                             name, static_cast<unsigned long>(r.value), static_cast<unsigned long>(r.value), x, y);
    case read_status::too_many_colours:
        return std::snprintf(out, room, "%s has more than 4 colours, the most that -levels:rank takes", name);
    case read_status::no_such_frame:
        // Here x is the frame asked for, not a column: value 1 and x 3 give "1 frame (no frame
        // 3)".
        return std::snprintf(out, room, "%s has %lu frame%s (no frame %lu)", name, static_cast<unsigned long>(r.value),
                             r.value == 1 ? "" : "s", x);
    }
    return std::snprintf(out, room, "%s", "");
}

std::string read_result_line(const read_result& r)
{
    // The null buffer is allowed because size 0 only measures.
    const int32_t n = read_result_text(r, nullptr, 0);
    std::string line(static_cast<size_t>(n > 0 ? n : 0), '\0');
    // The extra byte lets the NUL land on the string's own terminator. If measuring failed, n + 1
    // is 0 or less and nothing is written.
    read_result_text(r, line.data(), n + 1);
    return line;
}
