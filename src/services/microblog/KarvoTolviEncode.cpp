/*
 * Percent-escapes a text for a URL byte by byte, after turning it from UTF-8 into the character
 * set asked for. A short table of kept characters decides what passes through, and everything else
 * becomes a percent sign and two uppercase hex digits.
 */
#include "services/microblog/KarvoTolviEncode.h"

#include "platform/foundation/TextCodec.h"

namespace services::microblog {

namespace {

bool staysAsIs(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '-':
        case '.':
        case '_':
        case '~':
        // A percent sign is kept, so text that is escaped already passes through unchanged: "%20"
        // stays "%20" and does not become "%2520".
        case '%':
        case '[':
        case ']':
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string URLEncodedStringWithCFStringEncoding(std::string_view text, const char* charset) {
    // U+FFFC (the object replacement character) goes the way of every
    // other non-ASCII character: escaped over its bytes.
    const std::string bytes = std::string_view(charset) == "UTF-8"
                                  ? std::string(text)
                                  : platform::fromUtf8(text, charset);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    // The bytes are read as unsigned, so one above 0x7F gives a table index of 0 to 15 below. A
    // line feed, 0x0A, splits into 0 and 10 and comes out as "%0A".
    for (unsigned char c : bytes) {
        if (staysAsIs(c)) {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string URLEncodedString(std::string_view text) {
    return URLEncodedStringWithCFStringEncoding(text, "UTF-8");
}

}  // namespace services::microblog
