// Readers of the pay server's answers: the object of a body, and its values
// as texts and integers the way the answers give them (texts, numbers or
// flags). Pure functions; any thread.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace services::purchase {

// The JSON object of an answer body; null when the body is not one.
nlohmann::json parseObject(std::string_view body);
// A value of an answer as text: texts as they are, numbers in decimal, flags
// as "1" / "0"; empty when absent or of another kind.
std::string textOf(const nlohmann::json& object, const char* key);
// The integer value of a value the way a text's intValue reads it: optional
// sign, leading digits, 0 when there are none (or out of 32 bits).
int intOf(const nlohmann::json& object, const char* key);

}  // namespace services::purchase
