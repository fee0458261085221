// Loose readers of JSON answer values, as the web interfaces send numbers
// either as numbers or as numeric texts: "12", 12 and 12.0 all read as 12.
// A missing key or a value of another kind reads as 0 / NO / nil.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "model/items/ItemConventions.h"

namespace model::json {

// The value under key of an object; null when absent or not an object.
const nlohmann::json& member(const nlohmann::json& object, const char* key);

// The leading integer of a text ("12abc" -> 12, "x" -> 0), saturated at the
// type's range; numbers are truncated toward zero.
int64_t int64Value(const nlohmann::json& v);
int intValue(const nlohmann::json& v);
float floatValue(const nlohmann::json& v);
// true, non-zero numbers, and texts beginning with Y, y, T, t or a non-zero
// digit (after blanks and zeros) read as YES.
bool boolValue(const nlohmann::json& v);
// Texts as they are; numbers written out; anything else nil.
OptionalText textValue(const nlohmann::json& v);
// Only a JSON text; anything else nil.
OptionalText stringOnly(const nlohmann::json& v);

inline int64_t int64At(const nlohmann::json& o, const char* k) {
    return int64Value(member(o, k));
}
inline int intAt(const nlohmann::json& o, const char* k) {
    return intValue(member(o, k));
}
inline float floatAt(const nlohmann::json& o, const char* k) {
    return floatValue(member(o, k));
}
inline bool boolAt(const nlohmann::json& o, const char* k) {
    return boolValue(member(o, k));
}
inline OptionalText textAt(const nlohmann::json& o, const char* k) {
    return textValue(member(o, k));
}

// The same readers over texts (XML attributes and element texts).
int64_t int64Value(const std::string& text);
int intValue(const std::string& text);
float floatValue(const std::string& text);
bool boolValue(const std::string& text);

}  // namespace model::json
