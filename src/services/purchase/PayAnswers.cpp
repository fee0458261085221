#include "services/purchase/PayAnswers.h"

#include <charconv>
#include <cstdint>

#include "platform/foundation/JsonText.h"

namespace services::purchase {

// The JSON object of an answer body; null when the body is not one.
nlohmann::json parseObject(std::string_view body) {
    auto j = platform::parseJsonText(body);
    if (j.is_discarded() || !j.is_object()) return nullptr;
    return j;
}

// A value of an answer as text: texts as they are, numbers in decimal.
std::string textOf(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return {};
    auto it = object.find(key);
    if (it == object.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_unsigned()) return std::to_string(it->get<uint64_t>());
    if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
    if (it->is_number_float()) return std::to_string(it->get<double>());
    if (it->is_boolean()) return it->get<bool>() ? "1" : "0";
    return {};
}

// The integer value of a text the way a text's intValue reads it: optional
// sign, leading digits, 0 when there are none.
int intOf(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return 0;
    auto it = object.find(key);
    if (it == object.end()) return 0;
    if (it->is_number_float()) {
        const double d = it->get<double>();
        return (d > -1e9 && d < 1e9) ? int(d) : 0;  // no cast of an out-of-range double
    }
    if (it->is_number_unsigned()) {
        const uint64_t u = it->get<uint64_t>();
        return u <= uint64_t(INT32_MAX) ? int(u) : 0;
    }
    if (it->is_number_integer()) {
        const int64_t v = it->get<int64_t>();
        return (v >= INT32_MIN && v <= INT32_MAX) ? int(v) : 0;
    }
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    if (!it->is_string()) return 0;
    const std::string s = it->get<std::string>();
    size_t i = s.find_first_not_of(" \t\n");
    if (i == std::string::npos) return 0;
    int value = 0;
    const char* begin = s.data() + i + (s[i] == '+' ? 1 : 0);
    std::from_chars(begin, s.data() + s.size(), value);
    return value;
}

}  // namespace services::purchase
