#include "media/engine/proxies/RXSocketIni.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::string Trim(std::string s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string Unquote(std::string s) {
    s = Trim(std::move(s));
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        s = s.substr(1, s.size() - 2);
    return s;
}

// Lines of at most 254 characters, trimmed.
void SplitLines(std::string_view text, std::vector<std::string>* lines) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(at, std::min<size_t>(end - at, 254)));
        lines->push_back(Trim(line));
        at = end + 1;
    }
}

bool ReadText(const char* path, std::string* text) {
    std::ifstream in(path ? path : kRXSocketIniPath, std::ios::binary);
    if (!in) return false;
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool IsSection(const std::string& line, std::string* name) {
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return false;
    *name = Trim(line.substr(1, line.size() - 2));
    return true;
}

int Place(const std::string& value, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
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
    if (!ReadText(path, &text)) return Place(Unquote(fallback ? fallback : ""), buffer, size);
    return RXIniReadTextIn(text, section, key, fallback, buffer, size);
}

int RXIniReadTextIn(std::string_view text, const char* section, const char* key,
                    const char* fallback, char* buffer, int size) {
    const std::string def = Unquote(fallback ? fallback : "");
    std::vector<std::string> lines;
    SplitLines(text, &lines);
    std::vector<std::string> names;
    bool inSection = false;
    for (const auto& line : lines) {
        if (line.empty() || line[0] == ';') continue;
        std::string name;
        if (IsSection(line, &name)) {
            if (!section) {
                names.push_back(name);
                continue;
            }
            if (inSection) break;  // the next section ends the search
            inSection = strcasecmp(name.c_str(), section) == 0;
            continue;
        }
        if (!section || !inSection) continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string k = Trim(line.substr(0, eq));
        if (!key) {
            names.push_back(k);
            continue;
        }
        if (strcasecmp(k.c_str(), key) == 0)
            return Place(Unquote(line.substr(eq + 1)), buffer, size);
    }
    if (!section || !key) return PlaceList(names, buffer, size);
    return Place(def, buffer, size);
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
    std::vector<std::string> lines;
    SplitLines(text, &lines);
    const std::string header = std::string("[") + section + "]";
    const size_t keyLength = std::strlen(key);
    bool inSection = false;
    for (const auto& line : lines) {
        if (!line.empty() && line[0] == '[') {
            if (inSection) break;
            inSection = line == header;
            continue;
        }
        if (!inSection || line.compare(0, keyLength, key) != 0) continue;
        size_t at = keyLength;
        if (at >= line.size() || line[at] != '=') continue;
        while (at < line.size() && line[at] == '=') ++at;
        uint32_t v = uint32_t(std::strtoul(line.c_str() + at, nullptr, 0));
        return v ? v : fallback;
    }
    return fallback;
}
