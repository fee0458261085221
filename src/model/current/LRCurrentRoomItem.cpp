/*
 * Sets up, fills and clears the current room's own state. Initialisation first settles the
 * inherited room fields and then resets the fields added here; the two answer readers, one for
 * JSON and one for XML elements, later fill in address, port and lock. Clearing comes in layers:
 * initBase and clearUserDataForSwitchUser each empty their own lists and finish with
 * clearUserData. Every list is emptied under its own lock, released before the next is taken, so
 * another thread may see some lists cleared and others not yet.
 */
#include "model/current/LRCurrentRoomItem.h"

#include "model/current/RoomListLock.h"
#include "model/items/ItemEnvironment.h"
#include "model/items/ItemText.h"
#include "model/items/JsonValues.h"
#include "model/messages/LRBaseMessageItem.h"
#include "model/text/TextServices.h"
#include "platform/foundation/RunLoop.h"

namespace mj = model::json;
using model::RoomListLock;

namespace {
// The room-property value of a locked room in the room-address answer.
constexpr int kLockedRoomProperty = 71;
}  // namespace

// Resets only what this class adds; the inherited fields such as ID and name are left to the
// callers, which lets initWithRoomItem keep what it copied.
void LRCurrentRoomItem::initBase() {
    token.set(0);
    state.set(0);
    property.set(0);
    topic.set(std::nullopt);
    salutatory.set(std::nullopt);
    currentMicIndex.set(1);
    chatVerifyURL.set(std::nullopt);
    isCanSpeaker_.set(false);
    allowPublicChat.set(true);
    allowFlowers.set(true);
    openVideo.set(false);
    isSucGetGiftList.set(false);
    {
        RoomListLock l(avsInfoListLock, "avsInfoListLock");
        avsInfoList_.clear();
    }
    {
        RoomListLock l(publicMessageListLock, "publicMessageListLock");
        publicMessageList_.clear();
    }
    {
        RoomListLock l(privateMessageListLock, "privateMessageListLock");
        privateMessageList_.clear();
    }
    {
        RoomListLock l(speakerMessageListLock, "speakerMessageListLock");
        speakerMessageList_.clear();
    }
    {
        RoomListLock l(meadiaRecommnetListLock, "meadiaRecommnetListLock");
        meadiaRecommnetList_.clear();
    }
    // Takes further list locks, so it must stay outside the blocks above.
    clearUserData();
}

void LRCurrentRoomItem::initWithId(int64_t roomID) {
    // The qualified call resets the inherited part; the plain call after it resets this class's
    // part.
    LRRoomItem::initBase();
    initBase();
    ID.set(roomID);
}

void LRCurrentRoomItem::initWithRoomItem(const LRRoomItem& room) {
    LRRoomItem::initWithRoomItem(room);
    initBase();
}

void LRCurrentRoomItem::setValusWithToken(int roomToken, int roomState, int64_t roomProperty,
                                          model::OptionalText roomTopic,
                                          model::OptionalText roomSalutatory) {
    token.set(roomToken);
    // A state of 3 allows both, 1 only flowers, 2 only public chat and 0 neither.
    allowFlowers.set((roomState & 1) != 0);
    allowPublicChat.set((roomState & 2) != 0);
    state.set(roomState);
    property.set(roomProperty);
    topic.set(std::move(roomTopic));
    salutatory.set(std::move(roomSalutatory));
}

void LRCurrentRoomItem::setValueWithDic(const nlohmann::json& dic) {
    const auto& ip = mj::member(dic, "ip");
    // A string is taken as it is and null gives an empty address; any other JSON value is stored
    // as its JSON text.
    ipString.set(ip.is_string() ? ip.get<std::string>() : ip.is_null() ? std::string() : ip.dump());
    port.set(mj::intAt(dic, "port"));
    isLock.set(mj::boolAt(dic, "lock"));
    name.set(model::convertedText(model::textOrEmpty(mj::textAt(dic, "roomName"))));
}

std::string LRCurrentRoomItem::navTitle() const {
    return model::textOrEmpty(name.get()) + "(" + std::to_string(ID.get()) + ")";
}

// Only a positive answer is stored. A user without the right is checked again on each call, so a
// level gained later counts at once, while a stored right lasts until setIsCanSpeaker(false) or
// initBase.
bool LRCurrentRoomItem::isCanSpeaker() {
    if (isCanSpeaker_.get()) return true;
    auto me = model::itemEnvironment()->currentUserItem();
    if (me && (me->vipLevel.get() > 0 || me->peerLevel() > 0 || me->power.get() > 0)) {
        isCanSpeaker_.set(true);
        return true;
    }
    return false;
}

void LRCurrentRoomItem::parserDidStartElement(const std::string& name,
                                              const model::XmlAttributes& attributes) {
    LRRoomItem::parserDidStartElement(name, attributes);
}

// Text outside any element is ignored; otherwise the current element's name decides which field it
// fills.
void LRCurrentRoomItem::parserFoundCharacters(const std::string& text) {
    const auto element = elementName();
    if (!element) return;
    if (*element == "addr") {
        ipString.set(model::exchangeIpToLongValue(text));
    } else if (*element == "port") {
        port.set(mj::intValue(text));
    } else if (*element == "property") {
        // Only ever sets the lock; another property value leaves isLock as it was.
        if (mj::intValue(text) == kLockedRoomProperty) isLock.set(true);
    }
    // "plugin" and every other element are ignored.
}

// The task may run after the caller has returned, so whatever it captures must still be valid
// then.
void LRCurrentRoomItem::postOnMain(std::function<void()> task) const {
    model::itemEnvironment()->mainLoop().post(std::move(task));
}

void LRCurrentRoomItem::clearUserData() {
    {
        RoomListLock l(userListLock, "userListLock");
        userList_.clear();
    }
    {
        RoomListLock l(managerUserListLock, "managerUserListLock");
        managerUserList_.clear();
    }
    {
        RoomListLock l(recentUserListLock, "recentUserListLock");
        recentUserList_.clear();
    }
    {
        RoomListLock l(micListLock, "micListLock");
        micList_.clear();
    }
    {
        RoomListLock l(micOrderListLock, "micOrderListLock");
        micOrderList_.clear();
    }
    // This lock is held to the end of the function, so any list cleared after it would need this
    // one put in a block first.
    RoomListLock l(sourceGiftListLock, "sourceGiftListLock");
    // Reset rather than emptied, so sourceGiftList reports that there is no catalogue, not an
    // empty one.
    sourceGiftList_.reset();
}

// The media servers, the recommended rooms and the room's scalar values stay, as the room itself
// does not change.
void LRCurrentRoomItem::clearUserDataForSwitchUser() {
    {
        RoomListLock l(publicMessageListLock, "publicMessageListLock");
        publicMessageList_.clear();
    }
    {
        RoomListLock l(privateMessageListLock, "privateMessageListLock");
        privateMessageList_.clear();
    }
    {
        RoomListLock l(speakerMessageListLock, "speakerMessageListLock");
        speakerMessageList_.clear();
    }
    clearUserData();
}
