/*
 * Passes texts to the shared LocaleTexts object, with one function for each of its two
 * conversions.
 */
#include "model/items/ItemText.h"

#include "model/text/LocaleTexts.h"

namespace model {

std::string convertedText(const std::string& text) {
    return LocaleTexts::shared().currentAppLocatiString(text);
}

std::string convertedTextEXT(const std::string& text) {
    return LocaleTexts::shared().currentAppLocatiStringEXT(text);
}

}  // namespace model
