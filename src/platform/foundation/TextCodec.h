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
// still shows what can be shown. Thread-safe: each thread keeps its own
// converters open, so a call costs no iconv_open.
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
// Every text stays UTF-8; these helpers translate UTF-16 positions to bytes.
// A byte that is not valid UTF-8 counts as one unit (it reads as U+FFFD).
size_t utf16Length(std::string_view utf8);

// Reads the code point at byte offset *pos and moves *pos past it. Invalid or
// truncated sequences read as U+FFFD and consume one byte.
char32_t nextCodePoint(std::string_view utf8, size_t* pos);
void appendUtf8(std::string& out, char32_t cp);

// The byte offset of UTF-16 index `unit` (utf8.size() at or past the end). An
// index that falls between the two halves of a surrogate pair gives the
// offset after that character.
size_t utf16ToByteOffset(std::string_view utf8, size_t unit);
// The UTF-16 index of a byte offset (which should be a character boundary).
size_t byteToUtf16Offset(std::string_view utf8, size_t byteOffset);

// The part at UTF-16 units [start, start + length), clamped to the text. A
// range that cuts a surrogate pair leaves out that half character.
std::string utf16Substring(std::string_view utf8, size_t start, size_t length);
std::string utf16SubstringFrom(std::string_view utf8, size_t start);
std::string utf16SubstringTo(std::string_view utf8, size_t end);

// The UTF-16 index of the first occurrence of `needle` at or after UTF-16
// index `from`; nullopt when there is none or the needle is empty.
std::optional<size_t> utf16Find(std::string_view utf8, std::string_view needle, size_t from = 0);

// Whole-text conversions to and from UTF-16 (invalid input reads as U+FFFD).
std::u16string toUtf16(std::string_view utf8);
std::string fromUtf16(std::u16string_view utf16);

}  // namespace platform
