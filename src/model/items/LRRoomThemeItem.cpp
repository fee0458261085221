/*
 * Fills a hall node from XML or from an archive and keeps its rooms, online count and room order.
 * Rooms are built from elements paired by index with picture elements stored beforehand; later
 * dynamic information changes those rooms in place. Each change made from parsed room elements
 * ends with an announcement that carries nodeID, so the node itself has to be filled first.
 * Sorting and recounting are separate steps left to the caller.
 */
#include "model/items/LRRoomThemeItem.h"

#include <algorithm>

#include "model/items/ItemEnvironment.h"
#include "model/items/ItemText.h"
#include "model/items/JsonValues.h"

namespace mj = model::json;

void LRRoomThemeItem::initWithXML(const model::XmlElement& e) {
    nodeID = mj::int64Value(e.attributeText("id"));
    nodeName = model::convertedText(e.attribute("name"));
    dispOrder = mj::intValue(e.attributeText("order"));
    // The icon attribute goes straight into the file name: icon "7" ends the URL with mobile7.png.
    picUrl = model::itemEnvironment()->hosts().pictureHost + "/rx/client/treeicon/mobile" +
             e.attributeText("icon") + ".png";
    onlinePeopleNum = mj::intValue(e.attributeText("usercount"));
}

void LRRoomThemeItem::encodeWithCoder(platform::KeyedEncoder& c) const {
    c.encodeInt64("nodeID", nodeID);
    c.encodeBool("isHide", isHide);
    c.encodeInt64("dispOrder", dispOrder);
    c.encodeString("nodeName", nodeName);
    c.encodeString("picUrl", picUrl);
    c.encodeInt64("onlinePeopleNum", onlinePeopleNum);
}

void LRRoomThemeItem::initWithCoder(const platform::KeyedDecoder& c) {
    nodeID = c.decodeInt64("nodeID");
    isHide = c.decodeBool("isHide");
    dispOrder = static_cast<int>(c.decodeInt64("dispOrder"));
    nodeName = c.decodeString("nodeName");
    picUrl = c.decodeString("picUrl");
    onlinePeopleNum = c.decodeInt64("onlinePeopleNum");
}

namespace {
const platform::ArchiveClassRegistration themeArchive(
    "LRRoomThemeItem",
    [](const platform::KeyedDecoder& c) -> std::shared_ptr<platform::Archivable> {
        auto t = std::make_shared<LRRoomThemeItem>();
        t->initWithCoder(c);
        return t;
    });
}  // namespace

void LRRoomThemeItem::setRoomListArray(const model::XmlElementList& rooms) {
    roomList.clear();
    for (size_t i = 0; i < rooms.size(); ++i) {
        // A skipped null element does not shift the pairing, because the picture is looked up by i
        // and not by the size of roomList.
        if (!rooms[i]) continue;
        auto room = std::make_shared<LRRoomItem>();
        const model::XmlElement* pic =
            i < roomListArrayPic.size() ? roomListArrayPic[i].get() : nullptr;
        room->initWithXML(*rooms[i], pic);
        roomList.push_back(room);
    }
    model::itemEnvironment()->OnRoomListRefresh(nodeID);
}

void LRRoomThemeItem::setRoomListRecommentArray(const model::XmlElementList& rooms) {
    roomListRecommentArray.clear();
    for (auto& e : rooms) {
        if (!e) continue;
        auto room = std::make_shared<LRRoomItem>();
        room->initWithXML(*e);
        roomListRecommentArray.push_back(room);
    }
    model::itemEnvironment()->OnRoomListRefresh(nodeID);
}

// Updates every listed room with a matching id; an id that is not listed is ignored. Order and
// onlinePeopleNum stay as they were until sortRoomList() and updateOnlinePeopleNum() run.
void LRRoomThemeItem::setRoomAnyamicInfoArray(const model::XmlElementList& infos) {
    for (auto& e : infos) {
        if (!e) continue;
        const int64_t id = mj::int64Value(e->attributeText("id"));
        for (auto& room : roomList) {
            if (room->ID.get() != id) continue;
            room->curUser.set(mj::intValue(e->attributeText("count")));
            room->isLock.set(mj::boolValue(e->attributeText("lock")));
        }
    }
    model::itemEnvironment()->OnUpdateRoomDynamicInfoView(nodeID);
}

void LRRoomThemeItem::addRoomItemAtRoomList(std::shared_ptr<LRRoomItem> room) {
    if (!room) return;
    // Read before the move below, which leaves room null.
    onlinePeopleNum += room->curUser.get();
    roomList.push_back(std::move(room));
}

void LRRoomThemeItem::updateOnlinePeopleNum() {
    int64_t sum = 0;
    for (auto& r : roomList) sum += r->curUser.get();
    // The hidden rooms may belong to other nodes, hence the themeID test. Listed rooms with 12 and
    // 30 users and a hidden one here with 5 give 47.
    for (auto& r : model::itemEnvironment()->hideRoomList())
        if (r && r->themeID.get() == nodeID) sum += r->curUser.get();
    onlinePeopleNum = sum;
}

void LRRoomThemeItem::sortRoomList() {
    // Stable, so rooms that compare equal keep their previous order.
    std::stable_sort(roomList.begin(), roomList.end(), &LRRoomItem::sortsBefore);
}

model::Ordering LRRoomThemeItem::sortWithDispOrder(const LRRoomThemeItem& o) const {
    if (dispOrder == o.dispOrder) return model::Ordering::Same;
    return dispOrder < o.dispOrder ? model::Ordering::Ascending : model::Ordering::Descending;
}

// Walks back from the end; k is the start of the locked run found so far, and k == n means none
// yet. It relies on the order of sortRoomList(), locked rooms last. For open, open, locked,
// locked, k goes 4, 3, 2, then room 1 is open and 2 is returned.
int LRRoomThemeItem::lockFirstIndex() const {
    const int n = static_cast<int>(roomList.size());
    int k = n;
    for (;;) {
        const int j = k - 1;
        if (j < 1) return -1;
        if (!roomList[static_cast<size_t>(j)]->isLock.get()) return k == n ? -1 : k;
        k = j;
    }
}

std::string LRRoomThemeItem::description() const {
    return "ID-" + std::to_string(nodeID) + ",nodeName-" + model::textOrEmpty(nodeName) +
           ",picURL-" + model::textOrEmpty(picUrl) + ",roomCount-" +
           std::to_string(roomList.size());
}
