/*
 * Converts text between UTF-8 and other charsets through iconv, and translates between UTF-8 byte
 * offsets and UTF-16 unit positions. The public conversions all end in convert(), which borrows a
 * converter from a per-thread cache; the strict and lenient forms differ only in how it treats
 * bytes that do not convert. The position helpers walk the text with nextCodePoint(), so they
 * agree on how many units a damaged sequence takes.
 */
#include "platform/foundation/TextCodec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>

namespace platform {
namespace {

// The converters this thread has opened, by (to, from); closed when the
// thread ends. A converter is never shared between threads.
class ConverterCache {
  public:
    ~ConverterCache() {
        for (auto& [key, cd] : open_) iconv_close(cd);
    }
    iconv_t get(const char* to, const char* from) {
        auto key = std::make_pair(std::string(to), std::string(from));
        auto it = open_.find(key);
        if (it != open_.end()) {
            // The last use may have stopped in the middle of a text, and its leftover shift state
            // would garble this one.
            iconv(it->second, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
            return it->second;
        }
        iconv_t cd = iconv_open(to, from);
        // A failed open is not stored, so an unknown charset is tried again on each call.
        if (cd == reinterpret_cast<iconv_t>(-1)) return cd;
        open_.emplace(std::move(key), cd);
        return cd;
    }

  private:
    std::map<std::pair<std::string, std::string>, iconv_t> open_;
};

iconv_t converter(const char* to, const char* from) {
    thread_local ConverterCache cache;
    return cache.get(to, from);
}

std::optional<std::string> convert(std::string_view in, const char* to, const char* from,
                                   bool strict) {
    iconv_t cd = converter(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    // A first guess at the room needed; the E2BIG branch below doubles it when it falls short.
    out.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    bool ok = true;
    while (srcLeft > 0) {
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            // resize() may move the buffer, so the write position is kept as an offset and dst is
            // rebuilt from it.
            size_t used = static_cast<size_t>(dst - out.data());
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = out.size() - used;
            continue;
        }
        ok = false;
        if (strict) break;
        // EILSEQ or EINVAL: skip one byte and go on.
        ++src;
        --srcLeft;
    }
    // A null input makes iconv write whatever bytes bring a stateful charset back to its initial
    // state; out is cut to length only after that.
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    if (strict && !ok) return std::nullopt;
    out.resize(static_cast<size_t>(dst - out.data()));
    return out;
}

}  // namespace

std::string toUtf8(std::string_view bytes, const char* charset) {
    // An unknown charset gives an empty text here, the same as empty input; the strict form tells
    // them apart with nullopt.
    return convert(bytes, "UTF-8", charset, false).value_or(std::string());
}

std::string fromUtf8(std::string_view utf8, const char* charset) {
    return convert(utf8, charset, "UTF-8", false).value_or(std::string());
}

std::optional<std::string> toUtf8Strict(std::string_view bytes, const char* charset) {
    return convert(bytes, "UTF-8", charset, true);
}

std::optional<std::string> fromUtf8Strict(std::string_view utf8, const char* charset) {
    return convert(utf8, charset, "UTF-8", true);
}

std::string_view fieldText(const char* field, size_t capacity) {
    if (field == nullptr) return {};
    // The search stops at capacity, so a field filled to the last byte without a zero is taken
    // whole. The view points into field and must not outlive it.
    const void* end = std::memchr(field, 0, capacity);
    size_t n = end ? static_cast<size_t>(static_cast<const char*>(end) - field) : capacity;
    return std::string_view(field, n);
}

size_t utf16Length(std::string_view utf8) {
    size_t units = 0;
    for (size_t i = 0; i < utf8.size();) units += nextCodePoint(utf8, &i) > 0xFFFF ? 2 : 1;
    return units;
}

char32_t nextCodePoint(std::string_view s, size_t* pos) {
    size_t i = *pos;
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    // The byte at *pos is read unchecked: callers must keep *pos below s.size().
    unsigned char c = byte(i);
    if (c < 0x80) {
        *pos = i + 1;
        return c;
    }
    // The lead byte's high bits give the length: 110 is 2, 1110 is 3, 11110 is 4. A stray
    // continuation byte gives 0.
    size_t len = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        *pos = i + 1;
        return 0xFFFD;
    }
    // Keeps the payload bits of the lead byte. E4 B8 AD has len 3, so the mask is 0x0F: 0x4, then
    // 0x138, then 0x4E2D.
    char32_t cp = c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        unsigned char t = byte(i + k);
        if ((t & 0xC0) != 0x80) {
            *pos = i + 1;
            return 0xFFFD;
        }
        cp = cp << 6 | (t & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, surrogates and values past U+10FFFF. C0 80 decodes to 0, below the
    // 0x80 minimum for two bytes, so each of its bytes reads as U+FFFD.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        *pos = i + 1;
        return 0xFFFD;
    }
    *pos = i + len;
    return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

size_t utf16ToByteOffset(std::string_view utf8, size_t unit) {
    size_t units = 0;
    size_t i = 0;
    while (i < utf8.size() && units < unit) units += nextCodePoint(utf8, &i) > 0xFFFF ? 2 : 1;
    return i;
}

size_t byteToUtf16Offset(std::string_view utf8, size_t byteOffset) {
    return utf16Length(utf8.substr(0, std::min(byteOffset, utf8.size())));
}

std::string utf16Substring(std::string_view utf8, size_t start, size_t length) {
    // utf16SubstringFrom() passes SIZE_MAX as length, and start + length would wrap around without
    // this clamp.
    size_t end = length > SIZE_MAX - start ? SIZE_MAX : start + length;
    size_t units = 0;
    size_t i = 0;
    size_t from = utf8.size();
    size_t to = utf8.size();
    bool started = false;
    while (i < utf8.size()) {
        size_t at = i;
        size_t width = nextCodePoint(utf8, &i) > 0xFFFF ? 2 : 1;
        // Starts at the first character that begins at or after start. With "a", U+1F600, "b",
        // start 2 falls inside the pair, so the part begins at "b", unit 3.
        if (!started && units >= start) {
            from = at;
            started = true;
        }
        // A character that would reach past end is left out whole: in the same text, units 0 to 2
        // give just "a".
        if (units + width > end) {
            to = at;
            break;
        }
        units += width;
    }
    if (!started) return {};
    return std::string(utf8.substr(from, to > from ? to - from : 0));
}

std::string utf16SubstringFrom(std::string_view utf8, size_t start) {
    return utf16Substring(utf8, start, SIZE_MAX);
}

std::string utf16SubstringTo(std::string_view utf8, size_t end) {
    return utf16Substring(utf8, 0, end);
}

std::optional<size_t> utf16Find(std::string_view utf8, std::string_view needle, size_t from) {
    if (needle.empty()) return std::nullopt;
    size_t start = utf16ToByteOffset(utf8, from);
    // A byte search is enough, as a valid UTF-8 needle can match valid text only at character
    // boundaries. The index returned counts from the start of the text, not from `from`.
    size_t at = utf8.find(needle, start);
    if (at == std::string_view::npos) return std::nullopt;
    return byteToUtf16Offset(utf8, at);
}

std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = nextCodePoint(utf8, &i);
        if (cp > 0xFFFF) {
            // The 20 bits left after the subtraction are split 10 and 10: U+1F600 gives 0xF600,
            // then D83D and DE00. fromUtf16() reverses this.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 | cp >> 10);
            out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string fromUtf16(std::u16string_view utf16) {
    std::string out;
    // Enough for the worst case: a single unit takes up to 3 bytes, a pair 4 for its two units.
    out.reserve(utf16.size() * 3);
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t u = utf16[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        }
        appendUtf8(out, u);  // a lone surrogate becomes U+FFFD
    }
    return out;
}

}  // namespace platform
