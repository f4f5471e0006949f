#include "png_fault.h"

#include <cstdio>
#include <string>

#include "read_limits.h"

namespace png_detail {

void fault::set(failure k, const char* what)
{
    kind = k;
    std::snprintf(text, sizeof text, "%s", what);
}

void put_result(const fault& f, const char* name, png_rows_result* result)
{
    png_rows_status status = png_rows_status::ok;
    switch (f.kind) {
    case failure::none:
    case failure::thrown: status = png_rows_status::ok; break;
    case failure::stopped: status = png_rows_status::stopped; break;
    case failure::not_png: status = png_rows_status::not_png; break;
    case failure::truncated: status = png_rows_status::truncated; break;
    case failure::no_name: status = png_rows_status::no_name; break;
    case failure::bad_checksum: status = png_rows_status::bad_checksum; break;
    case failure::damaged: status = png_rows_status::damaged; break;
    case failure::read_error: status = png_rows_status::cannot_read; break;
    case failure::no_memory: status = png_rows_status::no_memory; break;
    case failure::too_much_memory: status = png_rows_status::too_much_memory; break;
    }
    result->status = status;
    result->name = name;
    const bool why = status == png_rows_status::damaged || status == png_rows_status::bad_checksum;
    std::snprintf(result->why, sizeof result->why, "%s", why ? f.text : "");
}

}  // namespace png_detail

int32_t png_rows_result_text(const png_rows_result& r, char* out, int32_t size)
{
    const std::size_t room = size > 0 ? static_cast<std::size_t>(size) : 0;
    const char* name = r.name != nullptr ? r.name : "";
    switch (r.status) {
    case png_rows_status::ok:
    case png_rows_status::stopped: break;
    case png_rows_status::not_png: return std::snprintf(out, room, "%s is not a PNG", name);
    case png_rows_status::truncated: return std::snprintf(out, room, "%s is a truncated PNG", name);
    case png_rows_status::no_name: return std::snprintf(out, room, "%s is a damaged PNG: a chunk without a name", name);
    case png_rows_status::bad_checksum:
        return std::snprintf(out, room, "%s has a bad checksum in its %.4s chunk", name, r.why);
    case png_rows_status::damaged: return std::snprintf(out, room, "%s is a damaged PNG: %s", name, r.why);
    case png_rows_status::cannot_read: return std::snprintf(out, room, "cannot read %s", name);
    case png_rows_status::no_memory: return std::snprintf(out, room, "out of memory reading %s", name);
    case png_rows_status::too_much_memory:
        // The words of read_report_memory (read_limits.h).
        return std::snprintf(out, room, "%s needs more than %s MiB to read", name,
                             std::to_string(READ_MAX_MEMORY >> 20).c_str());
    }
    return std::snprintf(out, room, "%s", "");
}
