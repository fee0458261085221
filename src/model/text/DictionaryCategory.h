// The order of activity entries: larger "id" first. No state: any thread.
#pragma once

#include <nlohmann/json.hpp>

namespace model {

// -1 when `entry` comes first (its id is larger), 1 when it comes last, 0 for
// equal ids. Ids are read as numbers or numeric texts; anything else is 0.
int sortActivityList(const nlohmann::json& entry, const nlohmann::json& other);

// For std::sort: true when a comes before b.
inline bool activityBefore(const nlohmann::json& a, const nlohmann::json& b) {
    return sortActivityList(a, b) < 0;
}

}  // namespace model
