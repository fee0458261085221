// The hall side of the current user: the node tree with its rooms, the
// hidden rooms, and the stored, recent and recommended room lists.
#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "model/current/LRCurrentUserItem.h"
#include "model/items/JsonValues.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"

using platform::Value;
using platform::ValueDict;

namespace {

// The one text form of an id in this code: the keys of the theme dictionary and of the room
// entries are made and compared with it. The longest 64-bit value takes 20 characters, so the
// buffer is ample.
std::string idText(int64_t id) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%" PRId64, id);
    return buf;
}

// Upper case of the ASCII letters; other characters (the hall's Chinese
// names) have no case and stay as they are.
std::string upper(std::string text) {
    // Going byte by byte is right for UTF-8: the bytes of a multi-byte character are all above the
    // ASCII range, so none is mistaken for a letter.
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The room id of a one-entry room dictionary (an empty one counts as 0).
int64_t entryID(const ValueDict& entry) {
    if (entry.empty()) return 0;
    return model::json::int64Value(entry.entries().front().first);
}

// Compares text with the entry's first key only, so the key must be in idText's form: "007" does
// not match id 7.
bool entryHasID(const ValueDict& entry, int64_t id) {
    return !entry.empty() && entry.entries().front().first == idText(id);
}

// A stored room is a dictionary with one pair, id text to name, such as "42" to its name. A
// missing name is stored as empty text.
ValueDict roomEntry(int64_t id, const model::OptionalText& roomName) {
    return ValueDict{{idText(id), Value(model::textOrEmpty(roomName))}};
}

}  // namespace

// ---- Hall tree ----

void LRCurrentUserItem::setThemeDicWithArray(const model::XmlElementList& nodes) {
    // Keeps the raw elements and then builds the nodes from them. The lock is released in between
    // because setThemeDicPart reads the list back through the locking getter.
    RC_CHECK_MAIN_THREAD();
    {
        platform::MutexLock lock(listsMutex_);
        roomThemeList_ = nodes;
    }
    setThemeDicPart();
}

void LRCurrentUserItem::setThemeDicPart() {
    model::XmlElementList nodes = roomThemeList();
    for (const auto& element : nodes) {
        if (!element) continue;
        auto node = std::make_shared<LRRoomThemeItem>();
        node->initWithXML(*element);
        // A hidden node only raises the flag and is not filed, so a visible room that names it as
        // its theme finds no node in addRoomItemAtTheme.
        if (node->isHide) {
            isHasHidden.set(true);
            continue;
        }
        addRoomThemeItemAtThemeDic(std::move(node));
    }
    // Asked for once, after the loop, so the screen is refreshed for the whole tree and not for
    // each node.
    refreshRoomThemeListView();
}

void LRCurrentUserItem::addRoomThemeItemAtThemeDic(std::shared_ptr<LRRoomThemeItem> node) {
    RC_CHECK_MAIN_THREAD();
    if (!node) return;
    platform::MutexLock lock(listsMutex_);
    // The dictionary comes into being with its first node, and hasThemeDic reports just that: a
    // list made up of hidden nodes alone does not create it. A node whose id is already present
    // replaces the earlier one.
    if (!themeDic_) themeDic_.emplace();
    (*themeDic_)[idText(node->nodeID)] = std::move(node);
}

void LRCurrentUserItem::addRoomItemAtTheme(std::shared_ptr<LRRoomItem> room) {
    RC_CHECK_MAIN_THREAD();
    if (!room) return;
    std::shared_ptr<LRRoomThemeItem> node;
    {
        platform::MutexLock lock(listsMutex_);
        // Hidden rooms are kept apart whatever their theme, so they are not shown under a node but
        // can still be found by id or by search.
        if (room->isHide.get()) {
            if (!hideRoomList_) hideRoomList_.emplace();
            hideRoomList_->push_back(std::move(room));
            return;
        }
        if (themeDic_) {
            auto it = themeDic_->find(idText(room->themeID.get()));
            if (it != themeDic_->end()) node = it->second;
        }
    }
    // The node is called after the lists lock is released. A room whose theme is not in the tree
    // is not kept.
    if (node) node->addRoomItemAtRoomList(std::move(room));
}

std::shared_ptr<LRRoomThemeItem> LRCurrentUserItem::themeOfIDText(const std::string& text) const {
    platform::MutexLock lock(listsMutex_);
    if (!themeDic_) return nullptr;
    // The text is turned into a number and printed again, so that the look-up uses the same form
    // as the keys.
    auto it = themeDic_->find(idText(model::json::int64Value(text)));
    return it == themeDic_->end() ? nullptr : it->second;
}

void LRCurrentUserItem::setThemeRoomListWithArray(const std::vector<model::XmlElementList>& lists) {
    RC_CHECK_MAIN_THREAD();
    // The order of the tests matters: each one makes the next access valid. lists[0] carries the
    // node element, lists[1] its rooms, and an optional lists[2] goes to setRoomListArrayPic.
    if (lists.size() < 2 || lists[0].empty() || !lists[0][0]) {
        RC_LOGW("LRCurrentUserItem::setThemeRoomListWithArray: no node element; dropped");
        return;
    }
    auto node = themeOfIDText(lists[0][0]->attributeText("id"));
    if (!node) {
        RC_LOGW("LRCurrentUserItem::setThemeRoomListWithArray: node %s is not in the hall tree",
                lists[0][0]->attributeText("id").c_str());
        return;
    }
    // With only two lists an empty one is passed, so this call is made either way and comes before
    // the rooms are set.
    node->setRoomListArrayPic(lists.size() > 2 ? lists[2] : model::XmlElementList{});
    node->setRoomListArray(lists[1]);
}

// Here the node's id arrives as text beside the rooms, not in a leading element as in
// setThemeRoomListWithArray.
void LRCurrentUserItem::setThemeRoomRecommendListWithArray(const model::XmlElementList& rooms,
                                                           const std::string& themeID) {
    RC_CHECK_MAIN_THREAD();
    auto node = themeOfIDText(themeID);
    if (!node) {
        RC_LOGW(
            "LRCurrentUserItem::setThemeRoomRecommendListWithArray: node %s is not in the "
            "hall tree",
            themeID.c_str());
        return;
    }
    node->setRoomListRecommentArray(rooms);
}

void LRCurrentUserItem::setThemeRoomListAnyamicInfoWithArray(
    const std::vector<model::XmlElementList>& lists) {
    RC_CHECK_MAIN_THREAD();
    if (lists.size() < 2 || lists[0].empty() || !lists[0][0]) {
        RC_LOGW(
            "LRCurrentUserItem::setThemeRoomListAnyamicInfoWithArray: no node element; "
            "dropped");
        return;
    }
    // Uses the same layout as setThemeRoomListWithArray, with lists[0] naming the node, but a
    // third list would be ignored. The data goes to a node already in the tree; none is created
    // here.
    auto node = themeOfIDText(lists[0][0]->attributeText("id"));
    if (!node) {
        RC_LOGW(
            "LRCurrentUserItem::setThemeRoomListAnyamicInfoWithArray: node %s is not in the "
            "hall tree",
            lists[0][0]->attributeText("id").c_str());
        return;
    }
    node->setRoomAnyamicInfoArray(lists[1]);
}

std::vector<std::string> LRCurrentUserItem::roomThemeIDList() const {
    std::vector<std::shared_ptr<LRRoomThemeItem>> nodes;
    // themeDic returns a copy, so the nodes are gathered and sorted without holding the lock. The
    // stable sort leaves nodes of equal display order in the dictionary's own order.
    for (auto& [key, node] : themeDic()) nodes.push_back(node);
    std::stable_sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) {
        return a->sortWithDispOrder(*b) == model::Ordering::Ascending;
    });
    std::vector<std::string> ids;
    for (auto& n : nodes) ids.push_back(idText(n->nodeID));
    return ids;
}

// The index counts in display order, not dictionary order, and the order is worked out anew on
// each call. A negative index becomes a huge unsigned one and gives null, like one past the end.
std::shared_ptr<LRRoomThemeItem> LRCurrentUserItem::roomThemeItemWithIndex(int index) const {
    std::vector<std::string> ids = roomThemeIDList();
    if (static_cast<unsigned>(index) >= ids.size()) return nullptr;
    return themeOfIDText(ids[static_cast<unsigned>(index)]);
}

std::vector<model::OptionalText> LRCurrentUserItem::roomThemeNameList() const {
    std::vector<model::OptionalText> names;
    // Each id is looked up again under the lock, so a node that has gone since the ids were listed
    // is left out.
    for (const auto& id : roomThemeIDList())
        if (auto node = themeOfIDText(id)) names.push_back(node->nodeName);
    return names;
}

void LRCurrentUserItem::refreshRoomThemeListView() {
    RC_CHECK_MAIN_THREAD();
    if (!services_.OnRefreshThemeList) return;
    // Queued even on the main thread: the screen hears it after this call.
    services_.mainLoop->post(services_.OnRefreshThemeList);
}

// Before the tree exists this gives an empty dictionary; hasThemeDic tells the two cases apart.
// The copy shares its nodes with the user item.
LRCurrentUserItem::ThemeDic LRCurrentUserItem::themeDic() const {
    platform::MutexLock lock(listsMutex_);
    return themeDic_.value_or(ThemeDic{});
}

bool LRCurrentUserItem::hasThemeDic() const {
    platform::MutexLock lock(listsMutex_);
    return themeDic_.has_value();
}

model::XmlElementList LRCurrentUserItem::roomThemeList() const {
    platform::MutexLock lock(listsMutex_);
    return roomThemeList_;
}

void LRCurrentUserItem::setRoomList(model::XmlElementList list) {
    RC_CHECK_MAIN_THREAD();
    platform::MutexLock lock(listsMutex_);
    roomList_ = std::move(list);
}

model::XmlElementList LRCurrentUserItem::roomList() const {
    platform::MutexLock lock(listsMutex_);
    return roomList_;
}

void LRCurrentUserItem::setRoomAnyamicInfoList(model::XmlElementList list) {
    RC_CHECK_MAIN_THREAD();
    platform::MutexLock lock(listsMutex_);
    roomAnyamicInfoList_ = std::move(list);
}

model::XmlElementList LRCurrentUserItem::roomAnyamicInfoList() const {
    platform::MutexLock lock(listsMutex_);
    return roomAnyamicInfoList_;
}

LRCurrentUserItem::RoomList LRCurrentUserItem::hideRoomList() const {
    platform::MutexLock lock(listsMutex_);
    return hideRoomList_.value_or(RoomList{});
}

// ---- Finding rooms ----

std::shared_ptr<LRRoomItem> LRCurrentUserItem::roomItemWithRoomIDLocked(int64_t id) const {
    // The caller must hold listsMutex_. The loops do not stop at a hit, so if an id occurs more
    // than once the last one found is returned, and a hidden room takes precedence over one in the
    // tree.
    std::shared_ptr<LRRoomItem> found;
    if (themeDic_)
        for (const auto& [key, node] : *themeDic_)
            for (const auto& room : node->roomList)
                if (room && room->ID.get() == id) found = room;
    if (hideRoomList_)
        for (const auto& room : *hideRoomList_)
            if (room && room->ID.get() == id) found = room;
    return found;
}

std::shared_ptr<LRRoomItem> LRCurrentUserItem::roomItemWithRoomID(int64_t id) const {
    platform::MutexLock lock(listsMutex_);
    return roomItemWithRoomIDLocked(id);
}

LRCurrentUserItem::RoomList LRCurrentUserItem::searchMatchRoomListWith(const std::string& key,
                                                                       int type) const {
    // Both sides are upper-cased, so "abc" finds "ABC". An empty key is found in any name and
    // returns all rooms, hidden ones included.
    const std::string wanted = upper(key);
    RoomList found;
    auto consider = [&](const std::shared_ptr<LRRoomItem>& room) {
        if (!room) return;
        if (upper(model::textOrEmpty(room->name.get())).find(wanted) != std::string::npos)
            found.push_back(room);
        else if (type == 0 && idText(room->ID.get()).find(wanted) != std::string::npos)
            found.push_back(room);
    };
    platform::MutexLock lock(listsMutex_);
    if (themeDic_)
        for (const auto& [k, node] : *themeDic_)
            for (const auto& room : node->roomList) consider(room);
    if (hideRoomList_)
        for (const auto& room : *hideRoomList_) consider(room);
    return found;
}

// ---- Recommended rooms ----

void LRCurrentUserItem::setRecommentRoomListWithList(const nlohmann::json& list) {
    // Entries are added behind those already held. A value that is no array changes nothing, while
    // a bad entry inside an array is skipped and the rest are still taken.
    RC_CHECK_MAIN_THREAD();
    if (!list.is_array()) {
        RC_LOGW("%s [Line %d] 错误信息，获取到的推荐房间列表不是NSArray class-%s", __func__,
                __LINE__, list.type_name());
        return;
    }
    // Held for the whole loop, which is why rooms are looked up with the Locked variant that takes
    // no lock of its own.
    platform::MutexLock lock(listsMutex_);
    if (!recommentRoomList_) recommentRoomList_.emplace();
    for (const auto& entry : list) {
        if (!entry.is_object() || entry.empty()) {
            RC_LOGW("%s [Line %d] 错误信息，获取到的推荐房间item不是NSDictionary class-%s",
                    __func__, __LINE__, entry.type_name());
            continue;
        }
        const int64_t id = model::json::int64At(entry, "id");
        if (id <= 0) continue;
        // A room already known is shared, not copied, so later changes to it show in the
        // recommended list as well. Only an unknown id gets a new item, with just the id and name
        // from the entry.
        if (auto known = roomItemWithRoomIDLocked(id)) {
            recommentRoomList_->push_back(std::move(known));
            continue;
        }
        auto room = std::make_shared<LRRoomItem>();
        room->initWithRoomID(id, model::json::textAt(entry, "name"));
        recommentRoomList_->push_back(std::move(room));
    }
}

void LRCurrentUserItem::sortRecommentRoomList() {
    RC_CHECK_MAIN_THREAD();
    platform::MutexLock lock(listsMutex_);
    if (!recommentRoomList_) return;
    // Rooms that sortsBefore ranks equal keep the order in which they were added.
    std::stable_sort(recommentRoomList_->begin(), recommentRoomList_->end(),
                     &LRRoomItem::sortsBefore);
}

LRCurrentUserItem::RoomList LRCurrentUserItem::recommentRoomList() const {
    platform::MutexLock lock(listsMutex_);
    return recommentRoomList_.value_or(RoomList{});
}

void LRCurrentUserItem::carryRoomListsFrom(const LRCurrentUserItem& previous) {
    RC_CHECK_MAIN_THREAD();
    if (&previous == this) return;
    std::optional<RoomList> recommended;
    std::optional<RoomEntryList> recent;
    {
        // Copied under the previous user's lock and stored under this one's, so the two locks are
        // never held together and two users cannot block each other here.
        platform::MutexLock lock(previous.listsMutex_);
        recommended = previous.recommentRoomList_;
        recent = previous.recentEnterRoomList_;
    }
    platform::MutexLock lock(listsMutex_);
    recommentRoomList_ = std::move(recommended);
    // The recommended list is taken over even when it is unset, the recent list only if the
    // previous user had loaded it. Otherwise this user's own list stays, or is read from file on
    // first use.
    if (recent) recentEnterRoomList_ = std::move(recent);
}

// ---- Stored rooms ----

bool LRCurrentUserItem::isSaveRoomWithRoomID(int64_t id) const {
    platform::MutexLock lock(listsMutex_);
    if (!saveRoomList_) return false;
    return std::any_of(saveRoomList_->begin(), saveRoomList_->end(),
                       [&](const ValueDict& e) { return e.contains(idText(id)); });
}

void LRCurrentUserItem::addStoreRoom(int64_t id, model::OptionalText roomName) {
    RC_CHECK_MAIN_THREAD();
    // Asked before the lock is taken, because isSaveRoomWithRoomID locks the same mutex.
    if (isSaveRoomWithRoomID(id)) return;
    platform::MutexLock lock(listsMutex_);
    // Once the rooms are loaded, an id that is neither in the tree nor hidden is refused. Before
    // that there is nothing to check against, so it is accepted.
    if (roomListLoaded.get() && !roomItemWithRoomIDLocked(id)) return;
    if (!saveRoomList_) saveRoomList_.emplace();
    // The newest stored room goes to the front.
    saveRoomList_->insert(saveRoomList_->begin(), roomEntry(id, roomName));
}

void LRCurrentUserItem::removeStoreRoom(int64_t id) {
    RC_CHECK_MAIN_THREAD();
    platform::MutexLock lock(listsMutex_);
    if (!saveRoomList_) return;
    // Removes all entries with this id, and does nothing if there is none.
    std::erase_if(*saveRoomList_, [&](const ValueDict& e) { return e.contains(idText(id)); });
}

LRCurrentUserItem::RoomEntryList LRCurrentUserItem::saveRoomList() const {
    platform::MutexLock lock(listsMutex_);
    return saveRoomList_.value_or(RoomEntryList{});
}

void LRCurrentUserItem::setSaveRoomList(RoomEntryList list) {
    RC_CHECK_MAIN_THREAD();
    platform::MutexLock lock(listsMutex_);
    saveRoomList_ = std::move(list);
}

// ---- Recent rooms ----

void LRCurrentUserItem::loadRecentListLocked() {
    // Reads the file once, on first use; the caller holds listsMutex_. The list is created before
    // reading, so a missing or unusable file leaves it empty and is not tried again on later
    // calls.
    if (recentEnterRoomList_) return;
    recentEnterRoomList_.emplace();
    auto stored = services_.utility->localListWithFileName(LRUitily::kPathRecentRoomList);
    if (!stored) return;
    if (!stored->array()) {
        RC_LOGW("LRCurrentUserItem: the recent-room list is not a list; starting empty");
        return;
    }
    for (const Value& v : *stored->array()) {
        // An entry must be a dictionary with exactly one pair, the form roomEntry makes, because
        // entryHasID looks at the first pair only. Others are dropped without losing the rest.
        if (v.dict() && v.dict()->size() == 1)
            recentEnterRoomList_->push_back(*v.dict());
        else
            RC_LOGW("LRCurrentUserItem: a recent-room entry of another form is dropped");
    }
}

void LRCurrentUserItem::trimAndSaveRecentLocked() {
    // The list must be loaded before this runs. An add grows it by one at most, so removing the
    // last entry, the oldest visit, is enough: at the limit, a new room pushes out one. A longer
    // list read from file shrinks by one with each save.
    if (recentEnterRoomList_->size() > kMaxRecentRooms) recentEnterRoomList_->pop_back();
    Value::Array out;
    for (const auto& e : *recentEnterRoomList_) out.push_back(Value(e));
    services_.utility->recodeListAtDocuments(Value(std::move(out)), LRUitily::kPathRecentRoomList);
}

// Not const, since the first call may have to load the list. The entry is returned as a copy and
// stays valid after the lock is released.
std::optional<ValueDict> LRCurrentUserItem::recentRoomItemWithRoomID(int64_t id) {
    platform::MutexLock lock(listsMutex_);
    loadRecentListLocked();
    for (const auto& e : *recentEnterRoomList_)
        if (entryHasID(e, id)) return e;
    return std::nullopt;
}

bool LRCurrentUserItem::isRecentRoomWithRoomID(int64_t id) {
    return recentRoomItemWithRoomID(id).has_value();
}

void LRCurrentUserItem::addRecentRoom(int64_t id, model::OptionalText roomName) {
    platform::MutexLock lock(listsMutex_);
    loadRecentListLocked();
    auto& list = *recentEnterRoomList_;
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const ValueDict& e) { return entryHasID(e, id); });
    // A known room is moved to the front and keeps the name it was stored with; roomName is used
    // for a new entry only. Visiting C in A, B, C gives C, A, B, with the others in their order.
    if (it != list.end())
        std::rotate(list.begin(), it, it + 1);
    else
        list.insert(list.begin(), roomEntry(id, roomName));
    trimAndSaveRecentLocked();
}

// Only the id decides which entry goes; the name is ignored. The list is saved again even if
// nothing was found.
void LRCurrentUserItem::RemoveRecentRoom(int64_t id, model::OptionalText) {
    platform::MutexLock lock(listsMutex_);
    loadRecentListLocked();
    auto& list = *recentEnterRoomList_;
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const ValueDict& e) { return entryHasID(e, id); });
    if (it != list.end())
        list.erase(it);
    else
        RC_LOGW("%s [Line %d] 删除出错了", __func__, __LINE__);
    trimAndSaveRecentLocked();
}

LRCurrentUserItem::RoomEntryList LRCurrentUserItem::recentEnterRoomList() {
    platform::MutexLock lock(listsMutex_);
    loadRecentListLocked();
    return *recentEnterRoomList_;
}

// Filters a list owned by the caller; the lock guards the rooms it is checked against. Kept
// entries stay in order, and true means that at least one was dropped. While no rooms are loaded
// nothing can be found and the whole list is emptied, so call it only once the hall's rooms are
// in.
bool LRCurrentUserItem::removeNoExistRoomInRoomList(RoomEntryList& list) const {
    platform::MutexLock lock(listsMutex_);
    const size_t before = list.size();
    RoomEntryList kept;
    for (auto& e : list)
        if (roomItemWithRoomIDLocked(entryID(e))) kept.push_back(std::move(e));
    list = std::move(kept);
    return list.size() != before;
}
