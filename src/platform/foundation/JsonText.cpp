/*
 * Measures bracket nesting in one pass without recursion and lets nlohmann parse only text within
 * the limit. Both public parsers go through parseLimited, so too deep and malformed text give the
 * same discarded value.
 */
#include "platform/foundation/JsonText.h"

namespace platform {

size_t jsonNestingDepth(std::string_view text, size_t limit, bool allowComments) {
    size_t depth = 0, deepest = 0;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '"') {
            // To the closing quote; an escape takes the next character along.
            for (++i; i < n && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '[' || c == '{') {
            // Only a new maximum is tested against the limit: "[[],[]]" sets deepest to 1, then 2,
            // and the second inner pair changes nothing.
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > limit) return limit + 1;
            }
        } else if (c == ']' || c == '}') {
            // A stray closer is ignored; decrementing zero would wrap the unsigned depth.
            if (depth > 0) --depth;
        } else if (allowComments && c == '/' && i + 1 < n) {
            if (text[i + 1] == '/') {
                while (i < n && text[i] != '\n') ++i;
            } else if (text[i + 1] == '*') {
                const size_t end = text.find("*/", i + 2);
                // end + 1 is the closing '/', which the loop's own ++i then steps over. An
                // unclosed comment swallows the rest.
                i = end == std::string_view::npos ? n : end + 1;
            }
        }
    }
    return deepest;
}

namespace {

template <class Json>
Json parseLimited(std::string_view text, size_t maxDepth) {
    if (jsonNestingDepth(text, maxDepth) > maxDepth) return Json(Json::value_t::discarded);
    return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

}  // namespace

nlohmann::json parseJsonText(std::string_view text, size_t maxDepth) {
    return parseLimited<nlohmann::json>(text, maxDepth);
}

nlohmann::ordered_json parseOrderedJsonText(std::string_view text, size_t maxDepth) {
    return parseLimited<nlohmann::ordered_json>(text, maxDepth);
}

}  // namespace platform
