// The entries the hall's preview grid and strip show: one performer on a mic
// (an entry of the hot-anchor answer) or one room (the hot-room list, where
// the preview is mic 1), read the same way for both lists. And the hot-room
// list itself: the first five recommended rooms, then the top rooms not yet
// in it, at most 30 rooms and no room twice.
//
// Thread: any (plain values).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class LRRoomItem;

struct LRHallEntry {
    int64_t roomId = 0;
    int mic = 1;
    std::string pictureURL;
    // The name as the server sent it (converted for display by the caller);
    // a JSON null nickname reads as empty.
    std::string name;
};

namespace hall {

using RoomList = std::vector<std::shared_ptr<LRRoomItem>>;

// Recommended rooms taken into the hot-room list, and its length.
constexpr size_t kRecommendedRooms = 5;
constexpr size_t kHotRooms = 30;

// One anchor object: "hid" (64-bit), "mic", the "url" of the JSON text
// "upic" (or "upic" itself when it is an http(s) address), "nickname".
// Anything that is not an object reads as no room (0).
LRHallEntry anchorEntry(const nlohmann::json& anchor);
// A hall room: its id, mic 1, its picture and name.
LRHallEntry roomEntry(const LRRoomItem& room);

// The anchor list's entries (an answer that is not an array has none).
std::vector<LRHallEntry> anchorEntries(const nlohmann::json& anchors);
std::vector<LRHallEntry> roomEntries(const RoomList& rooms);

// The first entry previewing mic `mic` of room `roomId`.
std::optional<size_t> indexOfPerformer(const std::vector<LRHallEntry>& entries, int64_t roomId,
                                       int mic);
// The first room of that id.
std::optional<size_t> indexOfRoom(const RoomList& rooms, int64_t roomId);

// refreshRecommentRoomList's list: empty top rooms change nothing (nullopt).
std::optional<RoomList> hotRoomList(const RoomList& recommended, const RoomList& top);

}  // namespace hall
