#include "model/items/ItemText.h"

#include <ctime>

namespace model {

std::string convertedText(const std::string& text) {
    return text;
}

std::string convertedTextEXT(const std::string& text) {
    return text;
}

std::string yearString(int64_t epochSeconds) {
    std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return std::to_string(tm.tm_year + 1900);
}

int64_t nowEpochSeconds() {
    return static_cast<int64_t>(std::time(nullptr));
}

}  // namespace model
