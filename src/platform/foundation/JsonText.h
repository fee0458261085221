// The one way to read JSON text from outside (web answers, stored files):
// nlohmann's parser behind a depth limit. nlohmann parses nesting of any
// depth, but copying, comparing and writing a value recurse over it, so a
// document nested a few hundred thousand levels deep (a few hundred KiB of
// brackets) would end the program far from the parse. Text nested deeper than
// the limit is refused before it is parsed.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

namespace platform {

// Deepest nesting of arrays and objects read; the service's answers and the
// client's files nest a few levels.
inline constexpr size_t kMaxJsonDepth = 256;

// The deepest nesting of arrays and objects in the text, counted outside
// strings (and outside comments when allowComments), stopping as soon as it
// passes limit (the result is then limit + 1). The text need not be JSON.
size_t jsonNestingDepth(std::string_view text, size_t limit = kMaxJsonDepth,
                        bool allowComments = false);

// The value of the text; a discarded value (is_discarded()) when the text is
// not JSON or is nested deeper than maxDepth. Never throws.
nlohmann::json parseJsonText(std::string_view text, size_t maxDepth = kMaxJsonDepth);
nlohmann::ordered_json parseOrderedJsonText(std::string_view text, size_t maxDepth = kMaxJsonDepth);

}  // namespace platform
