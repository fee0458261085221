// The room's users, managers and recent chat partners.
#include <algorithm>

#include "model/current/LRCurrentRoomItem.h"
#include "model/current/RoomListLock.h"
#include "model/items/ItemEnvironment.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TextCodec.h"

using model::RoomListLock;

namespace {

// Simple upper-casing of the letters that have one: ASCII, Latin-1, Greek,
// Cyrillic and full-width Latin. Other characters (CJK) stay.
char32_t upperCodePoint(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 0x20;
    // Small é, 0xE9, becomes 0xC9. The range leaves out 0xF7, the division sign, and stops before
    // 0xFF, whose capital lies outside Latin-1 at 0x178.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
    // Final sigma, 0x3C2, is left as it is: 0x20 below it there is no letter.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    // This Cyrillic row has its capitals 0x50 lower, not 0x20: 0x451 becomes 0x401.
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;
    return c;
}

// Works by code point, not by byte, so multi-byte characters stay whole. The mappings above keep a
// character's UTF-8 length, so the reserved size fits well-formed text.
std::string upperCased(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size())
        platform::appendUtf8(out, upperCodePoint(platform::nextCodePoint(text, &pos)));
    return out;
}

// Reads each entry without a null check, so lists passed here must hold no null users.
bool hasId(const LRCurrentRoomItem::UserList& list, int64_t id) {
    return std::any_of(list.begin(), list.end(), [id](const auto& u) { return u->ID.get() == id; });
}

}  // namespace

// Enters a user in the room, and also among the managers if its power is above 0 and among the
// recent partners if it has messages. If the id already has a conversation, that older object is
// refreshed and listed in place of the one passed in, so the messages stay attached to the user on
// show.
void LRCurrentRoomItem::addUserItem(std::shared_ptr<LRUserItem> user) {
    if (!user) {
        platform::logf(platform::LogLevel::Error, "LRCurrentRoomItem::addUserItem: no user");
        return;
    }
    // Read the new item and refresh an earlier partner before any list lock:
    // the name and photo look-ups may come back for the user list.
    std::shared_ptr<LRUserItem> listed = user;
    if (auto partner = UserItemAtPrivateMessageList(user->ID.get())) {
        partner->setUserID(user->ID.get(), user->name(), user->phoneNum(), user->power.get(),
                           user->state(), 0, 0);
        listed = partner;
    }
    const bool manager = listed->power.get() > 0;
    auto conversation = listed->privateMessageList();
    const bool chatted = conversation && conversation->size() > 0;
    const int64_t id = listed->ID.get();
    {
        // The three list locks are taken one after another and never together, so this method adds
        // no lock order that others would have to follow.
        RoomListLock l(userListLock, "userListLock");
        userList_.append(listed);
    }
    if (manager) {
        RoomListLock l(managerUserListLock, "managerUserListLock");
        managerUserList_.append(listed);
    }
    if (chatted) {
        // Once per partner: a partner who left and came back is listed again
        // in the room, not a second time among the recent partners.
        RoomListLock l(recentUserListLock, "recentUserListLock");
        if (!hasId(recentUserList_, id)) recentUserList_.push_back(listed);
    }
}

void LRCurrentRoomItem::removeUserItem(const std::shared_ptr<LRUserItem>& user) {
    removeUserItemAtUserList(user);
}

// Only the user and manager lists let go of the user. The private and recent lists keep it, which
// is how addUserItem can find the old conversation when the same id comes back.
void LRCurrentRoomItem::removeUserItemAtUserList(const std::shared_ptr<LRUserItem>& user) {
    if (!user) return;
    {
        RoomListLock l(userListLock, "userListLock");
        userList_.erase(user);
    }
    RoomListLock l(managerUserListLock, "managerUserListLock");
    managerUserList_.erase(user);
}

bool LRCurrentRoomItem::isExistUser(int64_t id) const {
    return isExistUserAtUserList(id);
}

bool LRCurrentRoomItem::isExistUserAtUserList(int64_t id) const {
    RoomListLock l(userListLock, "userListLock");
    return userList_.first(id) != nullptr;
}

// For the current user's id the environment's own item is preferred to the room's entry, which is
// only the fallback. For other ids the first entry wins, while addPrivateMessageItem takes the
// last.
std::shared_ptr<LRUserItem> LRCurrentRoomItem::userItemWithId(int64_t id) const {
    auto env = model::itemEnvironment();
    const auto me = env->currentUserID();
    if (me && *me == id) {
        if (auto item = env->currentUserItem()) return item;
    }
    RoomListLock l(userListLock, "userListLock");
    return userList_.first(id);
}

model::OptionalText LRCurrentRoomItem::nameWithID(int64_t id) const {
    auto env = model::itemEnvironment();
    // Id 0 addresses everyone and is answered before any user is looked up.
    if (id == 0) return env->localizedString("FLOWER_MESSAGE16", "所有人");
    const auto me = env->currentUserID();
    if (me && *me == id) return env->localizedString("FLOWER_MESSAGE15", "我");
    std::shared_ptr<LRUserItem> user;
    {
        // The lock covers the look-up only. name() is called after it is released, since a name
        // look-up may come back to the user list.
        RoomListLock l(userListLock, "userListLock");
        user = userList_.first(id);
    }
    return user ? user->name() : std::nullopt;
}

// Gives 0 for an unknown user. The current user's own item is tried first, then the room's list
// through userItemWithId.
int LRCurrentRoomItem::photoNumWithID(int64_t id) const {
    auto env = model::itemEnvironment();
    const auto me = env->currentUserID();
    std::shared_ptr<LRUserItem> user;
    if (me && *me == id) user = env->currentUserItem();
    if (!user) user = userItemWithId(id);
    // The stored number: a -1 here would ask the room again, without end.
    return user ? user->storedPhoneNum() : 0;
}

void LRCurrentRoomItem::sortUserList() {
    // The id is fetched before the lock, so the environment is not called while the user list is
    // held.
    const auto currentID = model::itemEnvironment()->currentUserID();
    RoomListLock l(userListLock, "userListLock");
    userList_.sort(currentID);
}

void LRCurrentRoomItem::sortManagerUserList() {
    const auto currentID = model::itemEnvironment()->currentUserID();
    RoomListLock l(managerUserListLock, "managerUserListLock");
    managerUserList_.sort(currentID);
}

void LRCurrentRoomItem::sortRecentUserList() {
    RoomListLock l(recentUserListLock, "recentUserListLock");
    LRUserItem::sortUsers(recentUserList_);
}

// Higher peer level comes first, then sellers, then higher power, then higher VIP level, and last
// the lower id. Each step counts only when the ones before it tie: with equal level and seller
// flag, power 5 precedes power 2 whatever the VIP levels. Equal users give false both ways, as a
// sort needs.
bool LRCurrentRoomItem::SortWithUser1(const LRUserItem& a, const LRUserItem& b) {
    if (a.peerLevel() != b.peerLevel()) return a.peerLevel() > b.peerLevel();
    if (a.isSeller.get() != b.isSeller.get()) return a.isSeller.get();
    if (a.power.get() != b.power.get()) return a.power.get() > b.power.get();
    if (a.vipLevel.get() != b.vipLevel.get()) return a.vipLevel.get() > b.vipLevel.get();
    // 64-bit ids compared as numbers: the order never wraps.
    return a.ID.get() < b.ID.get();
}

// An unknown search type gives no value at all, which a caller can tell from an empty list,
// meaning that nothing matched. Users and managers are searched in copies, the recent partners in
// place under their lock.
std::optional<LRCurrentRoomItem::UserList> LRCurrentRoomItem::searchResult(const std::string& key,
                                                                           int searchType) const {
    switch (searchType) {
        case 0:
            return searchResultPart2(key, userList());
        case 1:
            return searchResultPart2(key, managerUserList());
        case 2: {
            RoomListLock l(recentUserListLock, "recentUserListLock");
            return searchResultPart2(key, recentUserList_);
        }
        default:
            return std::nullopt;
    }
}

LRCurrentRoomItem::UserList LRCurrentRoomItem::searchResultPart2(const std::string& key,
                                                                 const UserList& list) {
    UserList found;
    // Without this an empty key would match every user, since empty text is found in any string.
    if (key.empty()) return found;
    const std::string upperKey = upperCased(key);
    for (const auto& u : list) {
        // The same user object can stand in a list more than once; it is reported once, at its
        // first position.
        if (!u || std::find(found.begin(), found.end(), u) != found.end()) continue;
        const auto name = u->name();
        const bool byName = name && upperCased(*name).find(upperKey) != std::string::npos;
        // The id is matched as decimal text anywhere within it, so "23" finds user 1234. A user
        // without a name can still be found this way.
        if (byName || std::to_string(u->ID.get()).find(upperKey) != std::string::npos)
            found.push_back(u);
    }
    return found;
}

// A partner already listed keeps its place and the object first stored for that id; a new one goes
// to the end.
void LRCurrentRoomItem::addUserItemAtRecentUserList(std::shared_ptr<LRUserItem> user) {
    if (!user) return;
    const int64_t id = user->ID.get();
    // Checked and appended under one hold of the lock, so two threads cannot
    // both append the same partner.
    RoomListLock l(recentUserListLock, "recentUserListLock");
    if (!hasId(recentUserList_, id)) recentUserList_.push_back(std::move(user));
}

bool LRCurrentRoomItem::isExistAtRecentUserList(int64_t id) const {
    RoomListLock l(recentUserListLock, "recentUserListLock");
    return hasId(recentUserList_, id);
}

LRCurrentRoomItem::UserList LRCurrentRoomItem::userList() const {
    RoomListLock l(userListLock, "userListLock");
    return userList_.items();
}

LRCurrentRoomItem::UserList LRCurrentRoomItem::managerUserList() const {
    RoomListLock l(managerUserListLock, "managerUserListLock");
    return managerUserList_.items();
}

size_t LRCurrentRoomItem::userCount() const {
    RoomListLock l(userListLock, "userListLock");
    return userList_.size();
}

size_t LRCurrentRoomItem::managerCount() const {
    RoomListLock l(managerUserListLock, "managerUserListLock");
    return managerUserList_.size();
}

// Takes the lock for this one call, so an index worked out from an earlier userCount may mean
// another user after a join, a leave or a sort. Code that walks the whole list is better served by
// the copy from userList.
std::shared_ptr<LRUserItem> LRCurrentRoomItem::userAtIndex(size_t index) const {
    RoomListLock l(userListLock, "userListLock");
    return userList_.at(index);
}

std::shared_ptr<LRUserItem> LRCurrentRoomItem::managerAtIndex(size_t index) const {
    RoomListLock l(managerUserListLock, "managerUserListLock");
    return managerUserList_.at(index);
}

size_t LRCurrentRoomItem::indexOfUser(const std::shared_ptr<LRUserItem>& user) const {
    RoomListLock l(userListLock, "userListLock");
    return userList_.indexOf(user);
}

size_t LRCurrentRoomItem::indexOfManager(const std::shared_ptr<LRUserItem>& user) const {
    RoomListLock l(managerUserListLock, "managerUserListLock");
    return managerUserList_.indexOf(user);
}

size_t LRCurrentRoomItem::firstVisitorIndex() const {
    RoomListLock l(userListLock, "userListLock");
    return userList_.firstVisitor();
}

// A manager stands in both lists, so both are told that its sort position may have changed, each
// under its own lock.
void LRCurrentRoomItem::userOrderChanged(const std::shared_ptr<LRUserItem>& user) {
    {
        RoomListLock l(userListLock, "userListLock");
        userList_.markChanged(user);
    }
    RoomListLock l(managerUserListLock, "managerUserListLock");
    managerUserList_.markChanged(user);
}

LRCurrentRoomItem::UserList LRCurrentRoomItem::recentUserList() const {
    RoomListLock l(recentUserListLock, "recentUserListLock");
    return recentUserList_;
}

void LRCurrentRoomItem::editRecentUserList(const std::function<void(UserList&)>& fn) {
    RoomListLock l(recentUserListLock, "recentUserListLock");
    fn(recentUserList_);
    // hasId reads every entry of this list, so a null left by the callback must be gone before the
    // lock is released.
    std::erase(recentUserList_, nullptr);
}
