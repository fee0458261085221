// Text operations every layer above the kernels uses. Texts are UTF-8; every
// position and count is in UTF-16 units. No state: any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Clock.h"

namespace model {

// Searching, counting and splitting.
// The part after the first occurrence of p; nullopt when p does not occur or
// that part holds no decimal digit.
std::optional<std::string> getSpecifyIntergerAfterString(std::string_view text, std::string_view p);
// Non-overlapping occurrences of p, searched literally from the start.
size_t countContainString(std::string_view text, std::string_view p);
size_t countContainStringList(std::string_view text, const std::vector<std::string>& list);
// The literal comparison (by UTF-16 units) reversed: -1, 0 or 1.
int compareDescending(std::string_view text, std::string_view other);
// This year minus the birthday's leading year.
int calculationAgeFromBrithdayString(std::string_view text,
                                     const platform::Clock& clock = platform::steadyClock());
std::string getImageName(std::string_view text);
std::string getImageType(std::string_view text);
std::string getHttpUrl(std::string_view text);
// Every occurrence of a replaced by b, ASCII letters matched without case.
std::string replaceAllString(std::string_view text, std::string_view a, std::string_view b);
// The text read as a hexadecimal number; other characters count as 0.
int32_t exchageValue(std::string_view text);
std::string exchangeRMBToJ(std::string_view text);
// The text without tags and without "&nbsp;" and "&gt;".
std::string flattenHTML(std::string_view text);
std::map<std::string, std::string> getURLParameters(std::string_view text);
std::map<std::string, std::string> keyValues(std::string_view text);

// The leading integer of a text, as the platform reads numbers: leading
// blanks, a sign, digits; 0 when there are none; clamped to the type.
int32_t textIntValue(std::string_view text);
int64_t textLongLongValue(std::string_view text);

// Checks.
bool onlyLetterAndNum(std::string_view text);          // an account name
bool onlyLetterAndNumAndHanZi(std::string_view text);  // a nickname
bool onlyHanZi(std::string_view text);                 // exactly one ideograph U+4E00-U+9FA5
bool isExistChar(std::string_view text);               // no digit (or a line break)

// Encodings and colours.
std::string MD5(std::string_view text);
// Percent-escapes bytes for a URL: letters, digits and the characters that
// may stand in a URL (reserved ones included) stay; the rest become %XX.
std::string urlEscape(std::string_view bytes);
std::string GB2312AndURLEncode(std::string_view text);
// A colour text is written blue, green, red: "BBGGRR".
int getRGBr(std::string_view text);
int getRGBg(std::string_view text);
int getRGBb(std::string_view text);

}  // namespace model
