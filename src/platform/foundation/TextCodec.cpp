#include "platform/foundation/TextCodec.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

std::optional<std::string> convert(std::string_view in, const char* to, const char* from,
                                   bool strict) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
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
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    iconv_close(cd);
    if (strict && !ok) return std::nullopt;
    out.resize(static_cast<size_t>(dst - out.data()));
    return out;
}

}  // namespace

std::string toUtf8(std::string_view bytes, const char* charset) {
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
    const void* end = std::memchr(field, 0, capacity);
    size_t n = end ? static_cast<size_t>(static_cast<const char*>(end) - field) : capacity;
    return std::string_view(field, n);
}

size_t utf16Length(std::string_view utf8) {
    size_t units = 0;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        size_t len = c < 0x80           ? 1
                     : (c >> 5) == 0x6  ? 2
                     : (c >> 4) == 0xE  ? 3
                     : (c >> 3) == 0x1E ? 4
                                        : 1;
        units += len == 4 ? 2 : 1;
        i += len;
    }
    return units;
}

}  // namespace platform
