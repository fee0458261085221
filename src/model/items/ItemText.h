// The language conversion of texts that come from the servers and are shown
// to the user (simplified or traditional characters, as the user chose).
// Every item that says a text is "converted" goes through these.
#pragma once

#include <string>

#include "model/items/ItemConventions.h"

namespace model {

std::string convertedText(const std::string& text);     // currentAppLocatiString
std::string convertedTextEXT(const std::string& text);  // currentAppLocatiStringEXT
inline OptionalText convertedText(const OptionalText& text) {
    return text ? OptionalText(convertedText(*text)) : std::nullopt;
}

}  // namespace model
