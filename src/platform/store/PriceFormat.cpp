/*
 * Turns decimal text and a locale name into a price string. The locale is first reduced to a
 * language_REGION key, which picks a style from a fixed table or the neutral one. The number is
 * then parsed, rounded, grouped and joined to its symbol as digit characters throughout, so no
 * binary floating point can shift a price and its length is not bound by an integer type.
 */
#include "platform/store/PriceFormat.h"

#include <cctype>
#include <map>

namespace platform::store {

namespace {

// A no-break space keeps the number and its symbol on one line.
const char* const kNbsp = "\u00A0";

// language_REGION -> style, as the currency number style of each locale writes it.
const std::map<std::string, CurrencyStyle>& table() {
    static const std::map<std::string, CurrencyStyle> t = {
        {"zh_CN", {"¥", 2, ".", ",", false, "", "-"}},
        {"zh_TW", {"NT$", 2, ".", ",", false, "", "-"}},
        {"zh_HK", {"HK$", 2, ".", ",", false, "", "-"}},
        {"en_US", {"$", 2, ".", ",", false, "", "-"}},
        {"en_GB", {"£", 2, ".", ",", false, "", "-"}},
        {"en_AU", {"A$", 2, ".", ",", false, "", "-"}},
        {"en_CA", {"CA$", 2, ".", ",", false, "", "-"}},
        {"ja_JP", {"￥", 0, ".", ",", false, "", "-"}},
        {"ko_KR", {"₩", 0, ".", ",", false, "", "-"}},
        {"de_DE", {"€", 2, ",", ".", true, kNbsp, "-"}},
        {"fr_FR", {"€", 2, ",", kNbsp, true, kNbsp, "-"}},
        {"es_ES", {"€", 2, ",", ".", true, kNbsp, "-"}},
        {"it_IT", {"€", 2, ",", ".", true, kNbsp, "-"}},
        {"ru_RU", {"₽", 2, ",", kNbsp, true, kNbsp, "-"}},
    };
    return t;
}

// "de-de@currency=EUR" -> "de_DE".
std::string normalised(std::string_view locale) {
    const size_t at = locale.find('@');
    if (at != std::string_view::npos) locale = locale.substr(0, at);
    std::string language, region;
    size_t i = 0;
    // Reading stops at the first character that is not a letter, so a third part is ignored:
    // "de_DE_x" gives "de_DE".
    for (; i < locale.size() && std::isalpha(static_cast<unsigned char>(locale[i])); ++i)
        language += char(std::tolower(static_cast<unsigned char>(locale[i])));
    if (i < locale.size() && (locale[i] == '_' || locale[i] == '-')) {
        for (++i; i < locale.size() && std::isalpha(static_cast<unsigned char>(locale[i])); ++i)
            region += char(std::toupper(static_cast<unsigned char>(locale[i])));
    }
    // A bare language stays bare: "de" matches no key and so gets the neutral style.
    return region.empty() ? language : language + "_" + region;
}

}  // namespace

CurrencyStyle currencyStyle(std::string_view locale) {
    const auto& t = table();
    auto it = t.find(normalised(locale));
    if (it != t.end()) return it->second;
    return CurrencyStyle{"¤", 2, ".", ",", false, "", "-"};
}

std::optional<std::string> formatCurrency(std::string_view decimal, std::string_view locale) {
    const CurrencyStyle style = currencyStyle(locale);
    bool negative = false;
    size_t i = 0;
    if (i < decimal.size() && (decimal[i] == '-' || decimal[i] == '+'))
        negative = decimal[i++] == '-';
    std::string whole, fraction;
    for (; i < decimal.size() && std::isdigit(static_cast<unsigned char>(decimal[i])); ++i)
        whole += decimal[i];
    if (i < decimal.size() && decimal[i] == '.') {
        for (++i; i < decimal.size() && std::isdigit(static_cast<unsigned char>(decimal[i])); ++i)
            fraction += decimal[i];
    }
    // Text left over rejects the whole input, as in "1,234" or "12 ". One side of the point may be
    // missing: ".5" and "5." pass, "." does not.
    if (i != decimal.size() || (whole.empty() && fraction.empty())) return std::nullopt;
    if (whole.empty()) whole.push_back('0');  // (an assignment trips g++ 12's -Wrestrict)

    // Round half up to the style's decimals, carrying through the digits.
    const size_t keep = size_t(style.decimals);
    // Decided before the resize below cuts the deciding digit off. The sign is held apart, so
    // halves go away from zero: "-0.995" in en_US gives "-$1.00".
    const bool roundUp = fraction.size() > keep && fraction[keep] >= '5';
    fraction.resize(keep, '0');
    std::string digits = whole + fraction;
    // "0.995" with two decimals: the digits "099" become "100", which splits into "1" and "00".
    if (roundUp) {
        size_t k = digits.size();
        while (k > 0) {
            --k;
            if (digits[k] == '9') {
                digits[k] = '0';
                // All nines grow by a digit: "9.995" goes from "999" to "1000", hence 10.00.
                if (k == 0) digits.insert(digits.begin(), '1');
            } else {
                ++digits[k];
                break;
            }
        }
    }
    // Split from the right, since the carry may have lengthened the whole part.
    whole = digits.substr(0, digits.size() - keep);
    fraction = digits.substr(digits.size() - keep);
    while (whole.size() > 1 && whole[0] == '0') whole.erase(0, 1);
    // Tested after rounding: "-0.004" with two decimals has become zero only by now.
    if (whole.find_first_not_of('0') == std::string::npos &&
        fraction.find_first_not_of('0') == std::string::npos)
        negative = false;  // no "-0.00"

    std::string grouped;
    for (size_t k = 0; k < whole.size(); ++k) {
        // A separator goes in where the digits left are a multiple of three: "1234567" gets one
        // before the 2 and one before the 5.
        if (k > 0 && (whole.size() - k) % 3 == 0) grouped += style.groupingSeparator;
        grouped += whole[k];
    }
    std::string number = grouped;
    if (keep > 0) number += style.decimalSeparator + fraction;
    std::string out = style.symbolAfter ? number + style.spacing + style.symbol
                                        : style.symbol + style.spacing + number;
    // The minus stands before everything, the symbol included: "-$0.99".
    return negative ? style.minusSign + out : out;
}

}  // namespace platform::store
