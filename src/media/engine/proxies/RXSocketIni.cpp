/*
 * Looks up settings in INI-style text, as strings or as unsigned numbers. The readers that take a
 * path load the whole file on each call and pass its text to their "In" counterparts, so nothing
 * is cached and no state is shared between calls. Those walk the text through ForEachLine with a
 * callback that returns false to end the scan. The two kinds match differently: text lookups
 * ignore case and accept blanks around names, while number lookups compare the header and the key
 * exactly.
 */
#include "media/engine/proxies/RXSocketIni.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace {

constexpr const char* kBlank = " \t\r\n";
// Longer lines are cut to this before they are read.
constexpr size_t kMaxLine = 254;

std::string_view Trim(std::string_view s) {
    const size_t b = s.find_first_not_of(kBlank);
    if (b == std::string_view::npos) return {};
    const size_t e = s.find_last_not_of(kBlank);
    return s.substr(b, e - b + 1);
}

std::string Unquote(std::string_view s) {
    s = Trim(s);
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        s = s.substr(1, s.size() - 2);
    return std::string(s);
}

// Calls line(text) for each line, cut to kMaxLine characters and trimmed,
// until it returns false. The lines are views of the text: a lookup costs
// no allocation per line.
template <typename F>
void ForEachLine(std::string_view text, F&& line) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        // The cut comes before the trim, so leading blanks count towards the 254 characters, and a
        // closing bracket or quote beyond them is not seen.
        if (!line(Trim(text.substr(at, std::min(end - at, kMaxLine))))) return;
        at = end + 1;
    }
}

// As strcasecmp(a, b) == 0 with a as a C string (read up to a zero byte).
bool SameName(std::string_view a, const char* b) {
    a = a.substr(0, a.find('\0'));
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool ReadText(const char* path, std::string* text) {
    // Binary mode leaves a carriage return at the end of each line of a CRLF file; Trim removes
    // it, since kBlank includes it.
    std::ifstream in(path ? path : kRXSocketIniPath, std::ios::binary);
    if (!in) return false;
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool IsSection(std::string_view line, std::string_view* name) {
    // The bracket must be the last character of the trimmed line, so "[Server] ; note" is not a
    // header here. Blanks inside the brackets are dropped.
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return false;
    *name = Trim(line.substr(1, line.size() - 2));
    return true;
}

int Place(std::string_view value, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // One byte is kept for the terminator: "abcdef" into a buffer of 4 places "abc" and returns 3.
    int n = int(std::min<size_t>(value.size(), size_t(size - 1)));
    std::memcpy(buffer, value.data(), size_t(n));
    buffer[n] = '\0';
    return n;
}

// Zero-terminated names followed by one more zero, cut to the buffer.
int PlaceList(const std::vector<std::string>& names, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    int at = 0;
    for (const auto& n : names) {
        // The 2 covers this name's zero and the list's closing one. With size 8, "ab" and "cde"
        // just fit (3 + 3 + 2 = 8) and 7 is returned. The first name that does not fit ends the
        // list.
        if (at + int(n.size()) + 2 > size) break;
        std::memcpy(buffer + at, n.data(), n.size());
        at += int(n.size());
        buffer[at++] = '\0';
    }
    buffer[at] = '\0';
    return at;
}

}  // namespace

int RXIniReadText(const char* section, const char* key, const char* fallback, char* buffer,
                  int size, const char* path) {
    std::string text;
    // An unreadable file gives the fallback even when a list of names was asked for.
    if (!ReadText(path, &text)) return Place(Unquote(fallback ? fallback : ""), buffer, size);
    return RXIniReadTextIn(text, section, key, fallback, buffer, size);
}

int RXIniReadTextIn(std::string_view text, const char* section, const char* key,
                    const char* fallback, char* buffer, int size) {
    std::vector<std::string> names;
    bool inSection = false;
    // Kept apart from an empty string: "key=" is a found, empty value and does not bring in the
    // fallback.
    std::optional<std::string> found;
    ForEachLine(text, [&](std::string_view line) {
        if (line.empty() || line[0] == ';') return true;
        std::string_view name;
        if (IsSection(line, &name)) {
            if (!section) {
                names.emplace_back(name);
                return true;
            }
            if (inSection) return false;  // the next section ends the search
            inSection = SameName(name, section);
            return true;
        }
        if (!section || !inSection) return true;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) return true;
        const std::string_view k = Trim(line.substr(0, eq));
        if (!key) {
            names.emplace_back(k);
            return true;
        }
        if (!SameName(k, key)) return true;
        found = Unquote(line.substr(eq + 1));
        return false;
    });
    if (found) return Place(*found, buffer, size);
    if (!section || !key) return PlaceList(names, buffer, size);
    return Place(Unquote(fallback ? fallback : ""), buffer, size);
}

uint32_t RXIniReadNumber(const char* section, const char* key, uint32_t fallback,
                         const char* path) {
    std::string text;
    if (!section || !key || !ReadText(path, &text)) return fallback;
    return RXIniReadNumberIn(text, section, key, fallback);
}

uint32_t RXIniReadNumberIn(std::string_view text, const char* section, const char* key,
                           uint32_t fallback) {
    if (!section || !key) return fallback;
    const std::string header = std::string("[") + section + "]";
    const std::string_view name(key);
    bool inSection = false;
    uint32_t value = fallback;
    ForEachLine(text, [&](std::string_view line) {
        if (!line.empty() && line[0] == '[') {
            if (inSection) return false;
            inSection = line == header;
            return true;
        }
        // A prefix match alone is not enough: the '=' test below keeps "Port" from matching
        // "PortX=1".
        if (!inSection || line.substr(0, name.size()) != name) return true;
        size_t at = name.size();
        if (at >= line.size() || line[at] != '=') return true;
        while (at < line.size() && line[at] == '=') ++at;
        // strtoul needs a zero-terminated string, and a view of one line ends without a zero.
        const std::string digits(line.substr(at));
        const uint32_t v = uint32_t(std::strtoul(digits.c_str(), nullptr, 0));
        value = v ? v : fallback;
        return false;
    });
    return value;
}
