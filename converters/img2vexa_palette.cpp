// The palette files of -map:@FILE (img2vexa_palette.h).
#include "img2vexa_palette.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "host_file.h"

namespace {

// The file's lines, each without its line end (LF or CR LF).
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    // A line end at the very end adds no empty line: "a\nb\n" gives two lines, because at then
    // equals the size. A last line without a line end is still taken, and an empty text gives no
    // lines.
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// An empty line is blank too, since the search finds nothing in it.
bool blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

// A whole number from 0 to 255 at *p, blanks before it skipped.
bool channel(const char** p, uint32_t* out)
{
    while (**p == ' ' || **p == '\t')
        ++*p;
    // At least one digit must stand here, so a sign or the end of the line is refused.
    if (**p < '0' || **p > '9')
        return false;
    uint32_t v = 0;
    for (; **p >= '0' && **p <= '9'; ++*p) {
        v = v * 10 + static_cast<uint32_t>(**p - '0');
        // Tested after each digit, so v is at most 255 before the next multiplication and cannot
        // wrap, however long the number: "256" fails at 25 * 10 + 6.
        if (v > 255)
            return false;
    }
    *out = v;
    return true;
}

// "R G B" and then, where a name may follow, a blank and anything.
bool decimal_colour(const std::string& line, bool name_may_follow, uint32_t* rgb)
{
    const char* p = line.c_str();
    uint32_t c[3];
    for (uint32_t& v : c) {
        if (!channel(&p, &v))
            return false;
    }
    // p now stands just after the third number. "1 2 3" with blanks behind it passes, "1 2 3x"
    // never does, and "1 2 3 leaf" passes only where a name may follow.
    if (*p != '\0' && !(name_may_follow && (*p == ' ' || *p == '\t')) && !blank(p))
        return false;
    *rgb = c[0] << 16 | c[1] << 8 | c[2];
    return true;
}


// "RRGGBB" or "#RRGGBB", blanks around it allowed.
bool hex_colour(const std::string& line, uint32_t* rgb)
{
    // The line must not be blank: first would be npos and substr would throw. The caller skips
    // blank lines before calling.
    const std::size_t first = line.find_first_not_of(" \t");
    const std::size_t last = line.find_last_not_of(" \t");
    std::string word = line.substr(first, last - first + 1);
    if (!word.empty() && word[0] == '#')
        word.erase(0, 1);
    if (word.size() != 6)
        return false;
    uint32_t v = 0;
    for (char c : word) {
        const int d = img2vexa_hex_value(c);
        if (d < 0)
            return false;
        // The first digit ends up highest, so "102030" gives 0x102030, red in the top byte as in
        // decimal_colour.
        v = v << 4 | static_cast<uint32_t>(d);
    }
    *rgb = v;
    return true;
}

std::string not_a_colour(const char* name, std::size_t line) { return std::string(name) + ": line " + std::to_string(line + 1) + " is not a colour"; }

}  // namespace

int img2vexa_hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The first line picks the kind by an exact match, so a header with a blank before it is read as
// an RRGGBB line and refused. An empty text reaches the last check and is told as having 0
// colours.
bool img2vexa_parse_palette(const std::string& text, const char* name, std::array<uint32_t, 4>* map, std::string* why)
{
    const std::vector<std::string> lines = lines_of(text);
    std::vector<uint32_t> colours;
    uint32_t rgb = 0;
    if (!lines.empty() && lines[0] == "GIMP Palette") {
        // Its header lines (Name:, Columns:), comments and blank lines
        // besides the colours.
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::string& l = lines[i];
            // The blank test must come first: it catches empty lines before l[0] is looked at.
            if (blank(l) || l[0] == '#' || l.rfind("Name:", 0) == 0 || l.rfind("Columns:", 0) == 0)
                continue;
            if (!decimal_colour(l, true, &rgb)) {
                *why = not_a_colour(name, i);
                return false;
            }
            colours.push_back(rgb);
        }
    } else if (!lines.empty() && lines[0] == "JASC-PAL") {
        // Three lines are required because lines[2], the count, is read after the loop.
        if (lines.size() < 3 || lines[1] != "0100") {
            *why = std::string(name) + " is not a JASC palette of version 0100";
            return false;
        }
        for (std::size_t i = 3; i < lines.size(); ++i) {
            // Only the file's last line may be blank here; a blank one between colours is refused
            // as not a colour.
            if (blank(lines[i]) && i + 1 == lines.size())
                break;
            if (!decimal_colour(lines[i], false, &rgb)) {
                *why = not_a_colour(name, i);
                return false;
            }
            colours.push_back(rgb);
        }
        // The count is compared as text, so "4" matches four colours but "04" does not. A wrong
        // count is told before the number of colours itself is judged.
        if (lines[2] != std::to_string(colours.size())) {
            *why = std::string(name) + " says it has " + lines[2] + " colours but has " + std::to_string(colours.size());
            return false;
        }
    } else {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (blank(lines[i]))
                continue;
            if (!hex_colour(lines[i], &rgb)) {
                *why = not_a_colour(name, i) + " RRGGBB";
                return false;
            }
            colours.push_back(rgb);
        }
    }
    if (colours.size() != 4) {
        *why = std::string(name) + " has " + std::to_string(colours.size()) + (colours.size() == 1 ? " colour" : " colours") +
               ", not 4";
        return false;
    }
    // Reached only when every check has passed, so a refused palette leaves the caller's map as it
    // was.
    for (std::size_t l = 0; l < 4; ++l)
        (*map)[l] = colours[l];
    return true;
}

bool img2vexa_read_palette(const char* path, std::array<uint32_t, 4>* map, std::string* why)
{
    const int fd = host_open_read(path);
    if (fd < 0) {
        *why = std::string("cannot open ") + path + ": " + std::strerror(errno);
        return false;
    }
    // One byte more than the most taken tells a file too large.
    std::string text(IMG2VEXA_PALETTE_MAX_BYTES + 1, '\0');
    const int32_t got = host_read(fd, text.data(), static_cast<int32_t>(text.size()));
    // Kept before the close, which may change errno, so that the message gives the read's own
    // reason.
    const int read_errno = errno;
    host_close(fd);
    if (got < 0) {
        *why = std::string("cannot read ") + path + ": " + std::strerror(read_errno);
        return false;
    }
    if (static_cast<std::size_t>(got) > IMG2VEXA_PALETTE_MAX_BYTES) {
        *why = std::string(path) + " is larger than 64 KiB: not a palette of four colours";
        return false;
    }
    // Cuts off the unread zero bytes, which would otherwise be parsed as part of the last line.
    text.resize(static_cast<std::size_t>(got));
    return img2vexa_parse_palette(text, path, map, why);
}
