// Reader of XML property lists (dict, array, string, integer, real, true,
// false, date, data) into Values; dictionary keys keep their file order.
// libxml2 reads the text with no network access, no DTD loading and no
// entity expansion beyond the predefined ones.
//
// Threads: reentrant.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace platform {

// Nullopt (one log line) when the text is not a well-formed property list.
std::optional<Value> readPropertyList(std::string_view xml);
// Nullopt when the file is absent (no log line) or unreadable (one line).
std::optional<Value> readPropertyListFile(const std::string& path);

}  // namespace platform
