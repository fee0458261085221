/*
 * Brings performers' JSON and room items into one entry form for the hall, finds entries and rooms
 * by id, and merges the hot room list. The functions keep no state. The two list converters give
 * one entry per input element, bad ones included, so an index means the same in source and result.
 */
#include "app/hall/screen/LRHallEntries.h"

#include <set>

#include "model/items/JsonValues.h"
#include "model/items/LRRoomItem.h"

namespace hall {

namespace {

// "upic" holds a JSON text whose "url" is the picture; an object is read
// the same way.
std::string pictureOf(const nlohmann::json& upic) {
    nlohmann::json inner;
    if (upic.is_string()) {
        const std::string& text = upic.get_ref<const std::string&>();
        // Some servers send the address itself in place of the JSON text.
        if (text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0) return text;
        // Without exceptions a broken text parses to a discarded value, which is no object and so
        // ends as an empty address below.
        inner = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    } else if (upic.is_object()) {
        inner = upic;
    }
    if (!inner.is_object()) return {};
    return model::json::stringOnly(model::json::member(inner, "url")).value_or("");
}

}  // namespace

LRHallEntry anchorEntry(const nlohmann::json& anchor) {
    LRHallEntry e;
    // An anchor that is no object keeps room id 0, which stands for no room.
    e.roomId = 0;
    if (!anchor.is_object()) return e;
    e.roomId = model::json::int64At(anchor, "hid");
    e.mic = model::json::intAt(anchor, "mic");
    e.pictureURL = pictureOf(model::json::member(anchor, "upic"));
    e.name = model::json::textAt(anchor, "nickname").value_or("");
    return e;
}

LRHallEntry roomEntry(const LRRoomItem& room) {
    LRHallEntry e;
    e.roomId = room.ID.get();
    // A room item names no mic, so its entry takes the first.
    e.mic = 1;
    e.pictureURL = room.picURL.get().value_or("");
    e.name = room.name.get().value_or("");
    return e;
}

std::vector<LRHallEntry> anchorEntries(const nlohmann::json& anchors) {
    std::vector<LRHallEntry> out;
    if (!anchors.is_array()) return out;
    out.reserve(anchors.size());
    for (const auto& a : anchors) out.push_back(anchorEntry(a));
    return out;
}

std::vector<LRHallEntry> roomEntries(const RoomList& rooms) {
    std::vector<LRHallEntry> out;
    out.reserve(rooms.size());
    // A null room still gets an entry, to keep the positions in step.
    for (const auto& r : rooms) out.push_back(r ? roomEntry(*r) : LRHallEntry{});
    return out;
}

std::optional<size_t> indexOfPerformer(const std::vector<LRHallEntry>& entries, int64_t roomId,
                                       int mic) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].roomId == roomId && entries[i].mic == mic) return i;
    return std::nullopt;
}

std::optional<size_t> indexOfRoom(const RoomList& rooms, int64_t roomId) {
    for (size_t i = 0; i < rooms.size(); ++i)
        if (rooms[i] && rooms[i]->ID.get() == roomId) return i;
    return std::nullopt;
}

// No top rooms gives nullopt even when there are recommended ones. Otherwise recommended rooms
// come first and top rooms fill up to kHotRooms.
std::optional<RoomList> hotRoomList(const RoomList& recommended, const RoomList& top) {
    if (top.empty()) return std::nullopt;
    RoomList out;
    std::set<int64_t> ids;
    auto add = [&](const std::shared_ptr<LRRoomItem>& room) {
        // insert() reports false for an id already present, so the first occurrence stays. Within
        // the limits, recommended 5, 7, 5 and top 7, 9 give 5, 7, 9.
        if (room && ids.insert(room->ID.get()).second) out.push_back(room);
    };
    // The limit counts positions looked at, so a null or repeated room uses up one of them.
    for (size_t i = 0; i < recommended.size() && i < kRecommendedRooms; ++i) add(recommended[i]);
    for (const auto& room : top) {
        if (out.size() >= kHotRooms) break;
        add(room);
    }
    return out;
}

}  // namespace hall
