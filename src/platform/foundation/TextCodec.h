// Text conversion at the wire and file edges. Inside the client every text is
// UTF-8; the servers speak zero-terminated GB 18030 (and some files Big5).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Converts between a named charset ("GB18030", "BIG5", "UTF-16LE", ...) and
// UTF-8. Bytes that do not convert are skipped, so a damaged server text
// still shows what can be shown. Thread-safe.
std::string toUtf8(std::string_view bytes, const char* charset);
std::string fromUtf8(std::string_view utf8, const char* charset);
// Strict forms: nullopt when any byte does not convert.
std::optional<std::string> toUtf8Strict(std::string_view bytes, const char* charset);
std::optional<std::string> fromUtf8Strict(std::string_view utf8, const char* charset);

inline std::string gbToUtf8(std::string_view gb) {
    return toUtf8(gb, "GB18030");
}
inline std::string utf8ToGb(std::string_view utf8) {
    return fromUtf8(utf8, "GB18030");
}

// The text of a zero-terminated field of at most `capacity` bytes.
std::string_view fieldText(const char* field, size_t capacity);

// Counts and positions in UTF-16 code units, as the screens count characters.
size_t utf16Length(std::string_view utf8);

}  // namespace platform
