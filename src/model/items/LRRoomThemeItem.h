// One node of the hall's room tree with its rooms, its recommended rooms,
// its display order and its online count.
//
// Threads: used on one thread at a time (the thread that parses the hall
// answer, then the main thread); plain members. Its announcements go through
// the item environment, which posts them to the main loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/items/ItemConventions.h"
#include "model/items/LRRoomItem.h"
#include "model/items/XmlElement.h"
#include "platform/foundation/KeyedArchive.h"

// Archive ("LRRoomThemeItem"): node id, hidden flag, order, name, icon URL and
// online count; the room lists are not archived.
class LRRoomThemeItem : public platform::Archivable {
  public:
    using RoomList = std::vector<std::shared_ptr<LRRoomItem>>;

    // Filled only by initWithXML() and decoding (read-only in use).
    int64_t fatherID = 0;
    int64_t rootID = 0;
    int64_t nodeID = 0;
    bool isHide = false;  // only decoding fills it
    int nodeLevel = 0;
    int dispOrder = 0;
    model::OptionalText nodeName;  // converted
    model::OptionalText picUrl;    // the node's icon
    RoomList roomList;
    RoomList roomListRecommentArray;
    int firstLockRoomIndex = 0;  // spare
    int64_t onlinePeopleNum = 0;
    // The picture elements parallel to the room elements of setRoomListArray.
    model::XmlElementList roomListArrayPic;

    // A node element: "id", "name", "order", "icon", "usercount".
    void initWithXML(const model::XmlElement& node);

    std::string archiveClassName() const override { return "LRRoomThemeItem"; }
    void encodeWithCoder(platform::KeyedEncoder& coder) const override;
    void initWithCoder(const platform::KeyedDecoder& coder);

    // Set before setRoomListArray().
    void setRoomListArrayPic(model::XmlElementList pics) { roomListArrayPic = std::move(pics); }
    // Rebuilds roomList from room elements (with the picture element of the
    // same index), then announces OnRoomListRefresh.
    void setRoomListArray(const model::XmlElementList& rooms);
    // Rebuilds the recommended rooms, then announces OnRoomListRefresh.
    void setRoomListRecommentArray(const model::XmlElementList& rooms);
    // Updates head counts and locks of the listed rooms ("id", "count",
    // "lock"), then announces OnUpdateRoomDynamicInfoView.
    void setRoomAnyamicInfoArray(const model::XmlElementList& infos);

    void addRoomItemAtRoomList(std::shared_ptr<LRRoomItem> room);
    // The node's rooms plus the logged-in user's hidden rooms of this node.
    void updateOnlinePeopleNum();
    void sortRoomList();
    // Ascending display order.
    model::Ordering sortWithDispOrder(const LRRoomThemeItem& other) const;
    // Index of the first room of the trailing run of locked rooms, or -1.
    int lockFirstIndex() const;
    std::string description() const;
};
