// A price in the currency style of a locale: the locale's currency symbol,
// its decimals, decimal and grouping separators and where the symbol stands
// ("¥12.00" for zh_CN, "$0.99" for en_US, "0,99 €" for de_DE, "￥120" for
// ja_JP). The store's price locale decides, not the device's.
//
// Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::store {

struct CurrencyStyle {
    std::string symbol;
    int decimals = 2;
    std::string decimalSeparator = ".";
    std::string groupingSeparator = ",";
    bool symbolAfter = false;  // "12,00 €"
    std::string spacing;       // between number and symbol
    std::string minusSign = "-";
};

// The style of a locale ("zh_CN", "en-US", "de_DE@currency=EUR": the
// language and region decide); a locale not in the table gets the neutral
// style of the generic currency sign "¤".
CurrencyStyle currencyStyle(std::string_view locale);

// Formats a decimal text ("1234.5", "-0.99", "12") rounded half up to the
// style's decimals; nullopt when the text is not a decimal number.
std::optional<std::string> formatCurrency(std::string_view decimal, std::string_view locale);

}  // namespace platform::store
