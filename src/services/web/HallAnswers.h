// Readers of the hall and app services' answers, apart from the hub so that
// they can be tested and fuzzed alone: the element paths of the room-list
// documents, rooms from "hall" elements, the room address (from the XML
// answer and from the address text), the ISP code, the activity order and
// the GB 18030 escapes of a searched name. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/items/ItemConventions.h"
#include "model/items/XmlElement.h"

class LRRoomItem;

namespace services::web::hall {

// Most rooms (or elements) taken from one answer; the rest is dropped with a
// log line, so a hostile count cannot make the screens build millions.
inline constexpr size_t kMaxElements = 20000;
// (The size of an answer is bounded where it arrives: the HTTP client's
// limit stops larger transfers.)

// The elements an XPath "//a//b//c" selects: every element named c that has,
// among its ancestors (or itself for a, when the path has one name), a chain
// named a then b, in document order, each once. Never more than kMaxElements.
model::XmlElementList selectPath(const std::shared_ptr<model::XmlElement>& root,
                                 const std::vector<std::string_view>& path);

// A room of a "hall" element: id, name (converted when asked), usercount,
// port, ip, pic, and the lock from bit value 2 of property.
std::shared_ptr<LRRoomItem> roomOfHall(const model::XmlElement& hall, bool convertName);
// The rooms of the elements in order; nullptr when there are none (nil).
std::shared_ptr<std::vector<std::shared_ptr<LRRoomItem>>> roomsOfHalls(
    const model::XmlElementList* halls, bool convertNames);

// The room address of a document's four lists ("//addr_info//addr",
// "//addr_info//port", "//addr_info//property", "//addr_info"): the object
// {"ip", "port", "lock" ("1"/"0"), "roomName"}; nullopt when any list is empty.
std::optional<nlohmann::json> roomAddressOf(const std::shared_ptr<model::XmlElement>& root);

// The room address of a JSON address text: the object with its "ip" replaced
// by the raw text between the key "ip" (with quotes and colon) and the comma
// before the key "lock", so the address stays as written. nullopt when the
// text is not a JSON object or lacks either key in that order.
std::optional<nlohmann::json> roomAddressOfText(std::string_view text);

// The one digit after "isp_nu="; nullopt when the text does not hold it.
std::optional<int> ispCodeOf(std::string_view text);
// 4 and 5 are the one provider, every other code the other.
std::string networkTypeName(int code);

// The activity order: the higher "id" first (missing counts as 0).
model::Ordering sortActivityList(const nlohmann::json& self, const nlohmann::json& other);
// A JSON array sorted so; nullopt when the value is not an array. Entries
// that are not objects are dropped with a log line.
std::optional<nlohmann::json> sortedActivities(const nlohmann::json& list);
// Whether the list holds a "name" the earlier list has not (nullopt: nil).
bool hasNewActivity(const std::optional<nlohmann::json>& earlier, const nlohmann::json& now);

// The name's GB 18030 bytes, every byte but letters, digits and "-._~"
// written as "%XX" (upper-case hex).
std::string gb18030QueryEscape(std::string_view utf8);

// The JSON value of an answer text; nullopt when it is not JSON (logged
// with the service's name).
std::optional<nlohmann::json> jsonOf(std::string_view text, const char* service);

}  // namespace services::web::hall
