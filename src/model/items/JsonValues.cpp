/*
 * Reads numbers, flags and texts leniently from JSON values and plain strings. The JSON readers
 * branch on the value's kind and hand strings to the text readers of the same name, so both
 * sources follow the same parsing rules. Integers meet in int64Value(), and intValue() then
 * narrows its result. Out-of-range integers are clamped, and unusable input gives zero, false or
 * nil instead of an exception.
 */
#include "model/items/JsonValues.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace model::json {

namespace {

template <class T>
T saturate(long double v) {
    // Converting NaN or an out-of-range value to an integer is undefined behaviour, so these cases
    // are settled before the cast.
    if (std::isnan(v)) return 0;
    // Where long double is no wider than double, the int64_t maximum rounds up to 2^63; >= keeps
    // that value away from the cast.
    if (v >= static_cast<long double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    if (v <= static_cast<long double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    return static_cast<T>(v);
}

}  // namespace

const nlohmann::json& member(const nlohmann::json& object, const char* key) {
    // The answer is a reference, either to this lasting null or into object, so object must
    // outlive its use.
    static const nlohmann::json null;
    if (!object.is_object()) return null;
    auto it = object.find(key);
    return it == object.end() ? null : *it;
}

int64_t int64Value(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulate as a negative number so INT64_MIN fits, saturating.
    int64_t v = 0;
    const int64_t limit = std::numeric_limits<int64_t>::min();
    bool overflow = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const int d = text[i] - '0';
        // Tests before multiplying whether v * 10 - d would pass the minimum. With v =
        // -922337203685477580, a digit 8 lands exactly on INT64_MIN, while 9 gives the bound
        // -922337203685477579 and counts as overflow.
        if (v < (limit + d) / 10) {
            overflow = true;
            continue;
        }
        v = v * 10 - d;
    }
    if (overflow) return negative ? limit : std::numeric_limits<int64_t>::max();
    if (negative) return v;
    // The minimum has no positive counterpart, so "9223372036854775808" becomes the maximum
    // instead of being negated.
    return v == limit ? std::numeric_limits<int64_t>::max() : -v;
}

int intValue(const std::string& text) {
    // Clamps rather than cutting bits: "3000000000" gives 2147483647.
    return saturate<int>(static_cast<long double>(int64Value(text)));
}

float floatValue(const std::string& text) {
    const char* s = text.c_str();
    char* end = nullptr;
    const double d = std::strtod(s, &end);
    // Text without a leading number leaves end at s; "nan", "inf" and "1e999" are not finite. All
    // of them read as 0.
    if (end == s || !std::isfinite(d)) return 0.0f;
    return static_cast<float>(d);
}

bool boolValue(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    // "+05" gets here at '5' and is true; "0.5" stops at '.' and is false, although the JSON
    // number 0.5 is true.
    if (i >= text.size()) return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

int64_t int64Value(const nlohmann::json& v) {
    if (v.is_number_integer()) {
        // is_number_integer() also holds for unsigned values; those above the int64_t maximum are
        // clamped, as a plain conversion would turn them negative.
        if (v.is_number_unsigned()) {
            const uint64_t u = v.get<uint64_t>();
            return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                       ? std::numeric_limits<int64_t>::max()
                       : static_cast<int64_t>(u);
        }
        return v.get<int64_t>();
    }
    if (v.is_number_float()) return saturate<int64_t>(std::trunc(v.get<double>()));
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_string()) return int64Value(v.get_ref<const std::string&>());
    return 0;
}

int intValue(const nlohmann::json& v) {
    return saturate<int>(static_cast<long double>(int64Value(v)));
}

float floatValue(const nlohmann::json& v) {
    if (v.is_number()) return static_cast<float>(v.get<double>());
    if (v.is_boolean()) return v.get<bool>() ? 1.0f : 0.0f;
    if (v.is_string()) return floatValue(v.get_ref<const std::string&>());
    return 0.0f;
}

bool boolValue(const nlohmann::json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number_integer()) return int64Value(v) != 0;
    if (v.is_number_float()) return v.get<double>() != 0.0;
    if (v.is_string()) return boolValue(v.get_ref<const std::string&>());
    return false;
}

OptionalText textValue(const nlohmann::json& v) {
    if (v.is_string()) return v.get<std::string>();
    // dump() keeps the number's JSON form, so 12 gives "12" and 12.0 gives "12.0".
    if (v.is_number_integer() || v.is_number_float()) return v.dump();
    return std::nullopt;
}

OptionalText stringOnly(const nlohmann::json& v) {
    if (v.is_string()) return v.get<std::string>();
    return std::nullopt;
}

}  // namespace model::json
