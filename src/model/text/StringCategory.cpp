/*
 * Stateless helpers that search, split, convert, check and encode UTF-8 text. Both integer readers
 * share the template leadingInteger, and the age and currency conversions build on textIntValue.
 * Tag stripping goes through replaceAllString and its case-blind search, while the colour readers
 * cut a two-unit field and hand it to exchageValue. Unusable input is answered with a plain value
 * such as 0, false, an empty optional or the text unchanged.
 */
#include "model/text/StringCategory.h"

#include <openssl/evp.h>

#include <climits>
#include <cstring>
#include <limits>

#include "model/text/DateCategory.h"
#include "platform/foundation/TextCodec.h"

namespace model {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Positions here are byte offsets. The bound adds p.size() to i instead of subtracting it from
// text.size(), so nothing unsigned can wrap, and a start past the end finds nothing.
size_t findNoCase(std::string_view text, std::string_view p, size_t from) {
    if (p.empty() || p.size() > text.size()) return std::string_view::npos;
    for (size_t i = from; i + p.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < p.size() && lowerAscii(text[i + k]) == lowerAscii(p[k])) ++k;
        if (k == p.size()) return i;
    }
    return std::string_view::npos;
}

std::string removeAllNoCase(std::string_view text, std::string_view p) {
    return replaceAllString(text, p, "");
}

// Any other character counts as 0 but still holds its place in exchageValue: "1G" gives 16 and
// "G1" gives 1.
int hexDigit(char16_t u) {
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return 0;
}

template <class T>
T leadingInteger(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    bool negative = false;
    // One sign at most is taken: for "--5" the digit loop stops at the second minus and the result
    // is 0.
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    // Accumulate toward the sign so the smallest value needs no special case.
    T value = 0;
    bool clamped = false;
    for (; i < s.size() && isDigit(s[i]); ++i) {
        T d = s[i] - '0';
        // Once clamped, the remaining digits are passed over without touching value.
        if (clamped) continue;
        // Tested before multiplying, since signed overflow is undefined. For int32_t, 214748364
        // followed by 7 just fits; followed by 8 the bound drops to 214748363 and the value clamps
        // to 2147483647.
        if (!negative && value > (std::numeric_limits<T>::max() - d) / 10) {
            value = std::numeric_limits<T>::max();
            clamped = true;
        } else if (negative && value < (std::numeric_limits<T>::min() + d) / 10) {
            value = std::numeric_limits<T>::min();
            clamped = true;
        } else {
            value = negative ? value * 10 - d : value * 10 + d;
        }
    }
    return value;
}

// The two-unit colour field at a UTF-16 index; 255 when the text is too short.
int colourAt(std::string_view text, size_t index) {
    if (platform::utf16Length(text) < index + 2) return 255;
    return exchageValue(platform::utf16Substring(text, index, 2));
}

bool isAsciiLetter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Ideographs of the extension blocks lie outside this range, so onlyHanZi and
// onlyLetterAndNumAndHanZi refuse them.
bool isIdeograph(char32_t c) {
    return c >= 0x4E00 && c <= 0x9FA5;
}

}  // namespace

// Returns everything after p, not the number alone: "id=x12y" with p "id=" gives "x12y".
std::optional<std::string> getSpecifyIntergerAfterString(std::string_view text,
                                                         std::string_view p) {
    if (p.empty()) return std::nullopt;
    size_t at = text.find(p);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = text.substr(at + p.size());
    for (char c : rest)
        if (isDigit(c)) return std::string(rest);
    return std::nullopt;
}

size_t countContainString(std::string_view text, std::string_view p) {
    if (text.empty() || p.empty()) return 0;
    size_t n = 0;
    // Resuming behind the whole match keeps matches apart: "aa" is counted twice in "aaaa", not
    // three times.
    for (size_t at = text.find(p); at != std::string_view::npos; at = text.find(p, at + p.size()))
        ++n;
    return n;
}

// Entries are counted independently, so a duplicate entry counts its matches twice.
size_t countContainStringList(std::string_view text, const std::vector<std::string>& list) {
    size_t n = 0;
    for (auto& p : list) n += countContainString(text, p);
    return n;
}

// A smaller text returns 1 and so sorts last. Comparing units ranks a character above U+FFFF,
// which begins with a surrogate, below U+E000 to U+FFFF; comparing the UTF-8 bytes would not.
int compareDescending(std::string_view text, std::string_view other) {
    std::u16string a = platform::toUtf16(text);
    std::u16string b = platform::toUtf16(other);
    int c = a.compare(b);
    return c < 0 ? 1 : c > 0 ? -1 : 0;
}

// textIntValue stops at the first non-digit, so "1990-05-20" reads as 1990. Month and day play no
// part, and an unreadable birthday counts as year 0.
int calculationAgeFromBrithdayString(std::string_view text, const platform::Clock& clock) {
    return textIntValue(datYearString(clock.wallMs())) - textIntValue(text);
}

// Cuts at the first dot, as getImageType does: "a.b.png" splits into "a" and "b.png".
std::string getImageName(std::string_view text) {
    size_t dot = text.find('.');
    return std::string(dot == std::string_view::npos ? text : text.substr(0, dot));
}

// A text without a dot falls back to "png", while a trailing dot gives an empty type.
std::string getImageType(std::string_view text) {
    size_t dot = text.find('.');
    return dot == std::string_view::npos ? std::string("png") : std::string(text.substr(dot + 1));
}

// Drops whatever stands before the scheme. The search is case-sensitive, and a text without a
// match comes back whole.
std::string getHttpUrl(std::string_view text) {
    size_t at = text.find("http://");
    if (at == std::string_view::npos || at == 0) return std::string(text);
    return std::string(text.substr(at));
}

std::string replaceAllString(std::string_view text, std::string_view a, std::string_view b) {
    if (a.empty()) return std::string(text);
    std::string out;
    size_t from = 0;
    for (size_t at = findNoCase(text, a, 0); at != std::string_view::npos;
         at = findNoCase(text, a, from)) {
        out.append(text.substr(from, at - from));
        out.append(b);
        // Goes on behind the match in the source, so the inserted b is never searched itself:
        // replacing "aa" by "b" in "aaa" gives "ba".
        from = at + a.size();
    }
    out.append(text.substr(from));
    return out;
}

// Works from the last unit with weights 1, 16, 256: "1A" is 10 * 1 + 1 * 16 = 26. Eight digits can
// set the sign bit, so "FFFFFFFF" gives -1.
int32_t exchageValue(std::string_view text) {
    std::u16string units = platform::toUtf16(text);
    uint32_t sum = 0;
    uint32_t weight = 1;
    for (size_t k = 0; k < units.size(); ++k) {
        sum += static_cast<uint32_t>(hexDigit(units[units.size() - 1 - k])) * weight;
        weight *= 16;  // wraps past 8 digits, as a 32-bit sum does
    }
    return static_cast<int32_t>(sum);
}

// The integer division drops the remainder: "125" gives "12" and "9" gives "0".
std::string exchangeRMBToJ(std::string_view text) {
    return std::to_string(textIntValue(text) / 10);
}

// Tags are located in the unchanged text but removed from result, so pos stays valid while result
// shrinks. A tag found once is removed wherever it occurs, whatever its case. In "a < b <i>x</i>"
// the lone "<" is passed over, which leaves "a < b x".
std::string flattenHTML(std::string_view text) {
    std::string result(text);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t b = text.find('<', pos);
        if (b == std::string_view::npos) break;
        size_t c = text.find('>', b);
        if (c == std::string_view::npos) break;
        // The tag is the last "<" before that ">".
        for (size_t next = text.find('<', b + 1); next != std::string_view::npos && next < c;
             next = text.find('<', b + 1))
            b = next;
        std::string tag = std::string(text.substr(b, c - b)) + ">";
        result = removeAllNoCase(result, tag);
        pos = c;
        // Scanning goes on from the ">": the next search for "<" starts after it.
        ++pos;
    }
    result = removeAllNoCase(result, "&nbsp;");
    return removeAllNoCase(result, "&gt;");
}

// Without a "?" the whole text is read as the query. Pieces split at their first "=", so "a=b=c"
// stores "b=c" under "a"; a piece without "=" is skipped and a repeated name keeps its last value.
// Escapes are not decoded.
std::map<std::string, std::string> getURLParameters(std::string_view text) {
    size_t q = text.find('?');
    std::string_view query = q == std::string_view::npos ? text : text.substr(q + 1);
    std::map<std::string, std::string> out;
    while (true) {
        size_t amp = query.find('&');
        std::string_view piece = query.substr(0, amp);
        size_t eq = piece.find('=');
        if (eq != std::string_view::npos)
            out[std::string(piece.substr(0, eq))] = std::string(piece.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return out;
}

// A line without "=" continues the value before it: "a=1\nmore\nb=2" gives "1\nmore" for "a" and
// "2" for "b". Such lines ahead of the first key are dropped.
std::map<std::string, std::string> keyValues(std::string_view text) {
    std::map<std::string, std::string> out;
    std::optional<std::string> current;
    while (true) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        size_t eq = line.find('=');
        if (eq != std::string_view::npos) {
            current = std::string(line.substr(0, eq));
            out[*current] = std::string(line.substr(eq + 1));
        } else if (current) {
            out[*current] += "\n";
            out[*current] += line;
        }
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return out;
}

int32_t textIntValue(std::string_view text) {
    return leadingInteger<int32_t>(text);
}

int64_t textLongLongValue(std::string_view text) {
    return leadingInteger<int64_t>(text);
}

// The length test comes first, so text[0] is read only when it exists.
bool onlyLetterAndNum(std::string_view text) {
    if (text.size() < 6 || text.size() > 16 || !isAsciiLetter(static_cast<unsigned char>(text[0])))
        return false;
    for (char c : text)
        if (!isAsciiLetter(static_cast<unsigned char>(c)) && !isDigit(c)) return false;
    return true;
}

bool onlyLetterAndNumAndHanZi(std::string_view text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size();) {
        char32_t c = platform::nextCodePoint(text, &i);
        if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && !isIdeograph(c)) return false;
        ++n;
    }
    // Counts code points, not bytes, so twenty ideographs pass although they take sixty bytes.
    return n >= 1 && n <= 20;
}

bool onlyHanZi(std::string_view text) {
    size_t i = 0;
    if (text.empty()) return false;
    char32_t c = platform::nextCodePoint(text, &i);
    // True only if the first code point used up the whole text.
    return i == text.size() && isIdeograph(c);
}

// The empty text holds no digit and gives true.
bool isExistChar(std::string_view text) {
    bool digit = false;
    for (size_t i = 0; i < text.size();) {
        char32_t c = platform::nextCodePoint(text, &i);
        // "." of the pattern stops at a line end, so such a text never matches.
        if ((c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029) return true;
        if (c >= '0' && c <= '9') digit = true;
    }
    return !digit;
}

std::string MD5(std::string_view text) {
    size_t n = text.find('\0');
    // Hashes up to the first zero byte, or the whole text when there is none.
    std::string_view bytes = text.substr(0, n);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_md5(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::string urlEscape(std::string_view bytes) {
    static const char* kept = "-._~:/?#[]@!$&'()*+,;=";
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        // strchr also matches the terminator, so a zero byte is ruled out first and becomes %00.
        // "%" is not kept: an already escaped "%20" turns into "%2520".
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    (c != 0 && std::strchr(kept, c) != nullptr);
        if (keep) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string GB2312AndURLEncode(std::string_view text) {
    return urlEscape(platform::utf8ToGb(text));
}

// With the order "BBGGRR", "112233" gives red 0x33 = 51, green 34 and blue 17.
int getRGBr(std::string_view text) {
    return colourAt(text, 4);
}

int getRGBg(std::string_view text) {
    return colourAt(text, 2);
}

int getRGBb(std::string_view text) {
    return colourAt(text, 0);
}

}  // namespace model
