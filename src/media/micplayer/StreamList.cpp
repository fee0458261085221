/*
 * Turns the stream list text into media descriptions and finds a mic's URL among their attributes.
 * ParseStreamList cuts the text to the cap, checks its start, and goes line by line: an "m=" line
 * opens a description and the "a=" lines after it attach to that one. MicUrl then searches the
 * parsed list, so parsing does not care which attribute names hold URLs.
 */
#include "media/micplayer/StreamList.h"

#include <cerrno>
#include <cstdlib>

namespace micplayer {

namespace {

// The returned views point into text, which must outlive them. Both "\n" and "\r\n" endings work,
// and a final newline adds no empty line.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Runs of spaces count as one separator, so no empty words come out.
std::vector<std::string> Words(std::string_view s) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ') ++j;
        if (j > i) words.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return words;
}

// The text after the last "_" as a whole decimal number, or -1.
long NumberAfterLastUnderscore(const std::string& value) {
    size_t at = value.rfind('_');
    if (at == std::string::npos || at + 1 >= value.size()) return -1;
    const char* start = value.c_str() + at + 1;
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(start, &end, 10);
    // The whole tail must be a number: "name_3" gives 3, while "name_3a" stops at the "a" and
    // gives -1.
    if (errno != 0 || end == start || *end != '\0' || n < 0) return -1;
    return n;
}

}  // namespace

std::optional<std::vector<MediaDescription>> ParseStreamList(std::string_view text) {
    if (text.size() > kStreamListCap) text = text.substr(0, kStreamListCap);
    // A text with the right start but no "m=" line still succeeds, with an empty list.
    if (text.substr(0, 3) != "v=0") return std::nullopt;
    std::vector<MediaDescription> list;
    for (std::string_view line : Lines(text)) {
        if (line.size() < 2 || line[1] != '=') continue;
        std::string_view value = line.substr(2);
        switch (line[0]) {
            case 'm': {
                auto w = Words(value);
                MediaDescription d;
                // Fields missing from a short "m=" line stay empty; words after the fourth are
                // dropped.
                if (w.size() > 0) d.media = w[0];
                if (w.size() > 1) d.port = w[1];
                if (w.size() > 2) d.protocol = w[2];
                if (w.size() > 3) d.format = w[3];
                list.push_back(std::move(d));
                break;
            }
            case 'a': {
                if (list.empty()) break;  // a session attribute: no mic URL
                size_t colon = value.find(':');
                if (colon == std::string_view::npos)
                    list.back().attributes.emplace_back(std::string(value), std::string());
                else
                    list.back().attributes.emplace_back(std::string(value.substr(0, colon)),
                                                        std::string(value.substr(colon + 1)));
                break;
            }
            default:  // "c=IN ..." and the session lines do not name URLs
                break;
        }
    }
    return list;
}

// The number is tested on the full value; the returned text is then limited to 255 characters.
std::string MicUrl(const std::vector<MediaDescription>& list, int mic) {
    for (const auto& d : list)
        for (const auto& [name, value] : d.attributes)
            if (value.compare(0, 5, "rtmp:") == 0 && NumberAfterLastUnderscore(value) == mic)
                return value.substr(0, 255);
    return {};
}

}  // namespace micplayer
