/*
 * Converts bytes to and from hex text, and text between UTF-8 and GB 18030 through iconv, throwing
 * on input that cannot be converted.
 */
#include "localservice/common/Bytes.h"

#include <iconv.h>

namespace ls {

// The bytes 0a ff become "0a ff"; the space goes before each byte but the first, so none trails.
std::string hex(const uint8_t* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    s.reserve(n * 3);
    for (size_t i = 0; i < n; ++i) {
        if (i) s.push_back(' ');
        s.push_back(digits[p[i] >> 4]);
        s.push_back(digits[p[i] & 15]);
    }
    return s;
}

// Characters that are not hex digits are skipped, even between the two halves of a byte: "1 2"
// gives the single byte 12.
Bytes unhex(std::string_view text) {
    Bytes out;
    int hi = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        if (hi < 0) {
            hi = v;
        } else {
            out.push_back(static_cast<uint8_t>(hi * 16 + v));
            hi = -1;
        }
    }
    if (hi >= 0) throw std::invalid_argument("odd number of hex digits");
    return out;
}

static std::string conv(std::string_view in, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
    // Sized for the worst growth in either direction, because one iconv call must take the whole
    // input and a full buffer would also count as failure.
    std::string out(in.size() * 4 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) throw std::runtime_error("text does not convert");
    // Cuts the buffer down to the bytes iconv wrote.
    out.resize(out.size() - dstLeft);
    return out;
}

std::string gb(std::string_view utf8text) {
    return conv(utf8text, "GB18030", "UTF-8");
}
std::string utf8(std::string_view gb18030) {
    return conv(gb18030, "UTF-8", "GB18030");
}

}  // namespace ls
