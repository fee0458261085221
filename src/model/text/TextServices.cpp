/*
 * Converts between encoded byte texts and UTF-8, and between numbers or IPv4 addresses and their
 * texts. Incoming bytes are cut at the first zero byte, percent-decoded where needed, converted
 * strictly and, in the overloads without an encoding, stripped of markup by flattenHTML. A step
 * that fails gives an empty text, so callers cannot tell it from empty input.
 */
#include "model/text/TextServices.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>

#include "model/text/StringCategory.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TextCodec.h"

namespace model {
namespace {

// The null result for an unlisted number must be tested before converting; both decoders do so.
const char* charsetOf(StringEncoding encoding) {
    switch (encoding) {
        case kEncodingGB18030:
            return "GB18030";
        case kEncodingBig5:
            return "BIG5";
        case kEncodingASCII:
            return "ASCII";
        case kEncodingUTF8:
            return "UTF-8";
        default:
            return nullptr;
    }
}

// Returns -1 for other characters so that the decoder can reject a malformed escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string exchangeString(std::string_view bytes, StringEncoding encoding) {
    const char* charset = charsetOf(encoding);
    if (charset == nullptr) {
        RC_LOGW("exchangeString: unknown encoding 0x%X", encoding);
        return std::string();
    }
    size_t end = bytes.find('\0');
    return platform::toUtf8Strict(bytes.substr(0, end), charset).value_or(std::string());
}

std::string exchangeString(const char* bytes, StringEncoding encoding) {
    // Building a string_view from a null pointer is undefined, so null is handled first.
    if (bytes == nullptr) return std::string();
    return exchangeString(std::string_view(bytes), encoding);
}

std::string exchangeString(std::string_view gbBytes) {
    return flattenHTML(exchangeString(gbBytes, kEncodingGB18030));
}

std::string exchangeString(const char* gbBytes) {
    if (gbBytes == nullptr) return std::string();
    return exchangeString(std::string_view(gbBytes));
}

std::string exchangeC(const std::optional<std::string>& text) {
    // The explicit string_view selects the other overload; a std::string would convert equally
    // well to both and be ambiguous.
    return text ? exchangeC(std::string_view(*text)) : std::string();
}

std::string exchangeC(std::string_view text) {
    return platform::utf8ToGb(text);
}

// All escapes are undone before the charset conversion, because one character may span several:
// "%C4%E3" is a single GB 18030 character.
std::string exchangeStringHasURLCode(std::string_view bytes, StringEncoding encoding) {
    const char* charset = charsetOf(encoding);
    if (charset == nullptr) return std::string();
    bytes = bytes.substr(0, bytes.find('\0'));
    std::string decoded;
    decoded.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '+') {
            decoded += ' ';
        } else if (c == '%') {
            // Both digits must be present, so a text ending in "%4" fails as a whole.
            if (i + 2 >= bytes.size()) return std::string();
            int hi = hexValue(bytes[i + 1]);
            int lo = hexValue(bytes[i + 2]);
            if (hi < 0 || lo < 0) return std::string();
            // For "%4A" this is 4 << 4 | 10 = 74, the letter "J".
            decoded += static_cast<char>(hi << 4 | lo);
            i += 2;
        } else {
            decoded += c;
        }
    }
    if (decoded.empty()) return std::string();
    return platform::toUtf8Strict(decoded, charset).value_or(std::string());
}

std::string exchangeStringHasURLCode(std::string_view gbBytes) {
    // Stripping comes after decoding, so markup that arrived escaped, such as "%3Cb%3E", is
    // removed too.
    return flattenHTML(exchangeStringHasURLCode(gbBytes, kEncodingGB18030));
}

std::string exchangeCWithInt(int value) {
    char buf[12];  // a sign, ten digits and the terminator
    std::snprintf(buf, sizeof buf, "%d", value);
    return buf;
}

std::string exchangeTenToSixteen(unsigned value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", value);
    return buf;
}

std::string exchangeIpToLongValue(std::string_view dotted) {
    std::string text(dotted.substr(0, dotted.find('\0')));
    in_addr_t addr = inet_addr(text.c_str());
    // The all-ones address equals INADDR_NONE, and its own signed value is -1 as well, so the
    // answer holds for it too.
    if (addr == INADDR_NONE) return "-1";
    // The bytes in network order, the first octet the lowest.
    const auto* b = reinterpret_cast<const unsigned char*>(&addr);
    // Built from single bytes, so the result does not depend on the host's byte order. A last
    // octet of 128 or more makes it negative.
    uint32_t value =
        uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    return std::to_string(static_cast<int32_t>(value));
}

std::string exchangeLongValueToIP(uint32_t networkOrder) {
    in_addr addr{};
    addr.s_addr = networkOrder;
    char buf[INET_ADDRSTRLEN];
    if (inet_ntop(AF_INET, &addr, buf, sizeof buf) == nullptr) return std::string();
    return buf;
}

uint16_t exchangeNetValueToHostValue(uint16_t value) {
    // Swaps on every host, whatever its byte order: 0x1234 becomes 0x3412. The cast drops the bits
    // that the shift pushed above 16.
    return static_cast<uint16_t>(value >> 8 | value << 8);
}

bool isNotUserItem(int64_t userId) {
    switch (userId) {
        case 0:
        case 8001:
        case 8002:
        case 8003:
        case 9001:
        case 9002:
        case 9003:
            return true;
        default:
            return false;
    }
}

}  // namespace model
