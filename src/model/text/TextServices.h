// The way in and out for every server text (zero-terminated GB 18030 bytes
// on the wire, UTF-8 strings inside), and the number, hexadecimal and IPv4
// texts. No state: any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace model {

// The platform's string-encoding numbers the callers pass.
using StringEncoding = uint32_t;
inline constexpr StringEncoding kEncodingASCII = 0x600;
inline constexpr StringEncoding kEncodingGB18030 = 0x632;
inline constexpr StringEncoding kEncodingBig5 = 0xA03;
inline constexpr StringEncoding kEncodingUTF8 = 4;

inline StringEncoding encGB() {
    return kEncodingGB18030;
}

// The decoded text; empty for a null pointer, an unknown encoding or bytes
// that do not decode.
std::string exchangeString(std::string_view bytes, StringEncoding encoding);
std::string exchangeString(const char* bytes, StringEncoding encoding);
// GB 18030, then the markup stripped: the way in for every server text.
std::string exchangeString(std::string_view gbBytes);
std::string exchangeString(const char* gbBytes);
// The GB 18030 bytes of a text (nullopt gives the empty text); c_str() is
// the zero-terminated byte text the kernels take.
std::string exchangeC(const std::optional<std::string>& text);
std::string exchangeC(std::string_view text);
// A percent-escaped form text ("+" for blanks), decoded with the encoding;
// empty when a step fails.
std::string exchangeStringHasURLCode(std::string_view bytes, StringEncoding encoding);
std::string exchangeStringHasURLCode(std::string_view gbBytes);

std::string exchangeCWithInt(int value);
std::string exchangeTenToSixteen(unsigned value);  // "%X"
inline bool exchageboolToBOOL(bool value) {
    return value;
}
// The dotted address as the signed decimal of its network-order value read
// on a little-endian device ("1.2.3.4" gives "67305985"); "-1" when the text
// does not parse.
std::string exchangeIpToLongValue(std::string_view dotted);
// The dotted text of an address in network byte order (an owned string).
std::string exchangeLongValueToIP(uint32_t networkOrder);
uint16_t exchangeNetValueToHostValue(uint16_t value);

// The ids that stand for no real user.
bool isNotUserItem(int64_t userId);

}  // namespace model
