// The room's message side: the public, loudspeaker and private lists, the
// conversation partners and the notifications they raise.
#include <algorithm>
#include <any>

#include "model/current/LRCurrentRoomItem.h"
#include "model/current/RoomListLock.h"
#include "model/items/ItemEnvironment.h"
#include "model/messages/LRBaseMessageItem.h"
#include "model/messages/LRNoticeMessageItems.h"
#include "platform/foundation/Log.h"

using model::RoomListLock;

namespace {

// With no current user the answer is false for any id, so a caller that tests !isMe treats every
// sender as somebody else until a user is set.
bool isMe(const std::optional<int64_t>& me, int64_t id) {
    return me && *me == id;
}

}  // namespace

// The null check has to sit here, because addMessageItemPart reads the message's kind without
// testing the pointer again.
void LRCurrentRoomItem::addMessageItem(std::shared_ptr<LRBaseMessageItem> message) {
    if (!message) {
        platform::logf(platform::LogLevel::Error, "LRCurrentRoomItem::addMessageItem: no message");
        return;
    }
    addMessageItemPart(message);
}

// Appended and trimmed under one hold of the lock, so a reader never sees
// the list over its bound.
void LRCurrentRoomItem::appendPublic(const std::shared_ptr<LRBaseMessageItem>& message) {
    RoomListLock l(publicMessageListLock, "publicMessageListLock");
    publicMessageList_.push_back(message);
    while (publicMessageList_.size() > kMaxPublicMessages)
        publicMessageList_.erase(publicMessageList_.begin());
}

// Picks the lists from the message's kind. One message can land in two places: a flower sent to
// the current user goes into the sender's conversation and into the public list. Kinds that reach
// the private lists go through addPrivateMessageItem, which also finds or creates the partner.
void LRCurrentRoomItem::addMessageItemPart(const std::shared_ptr<LRBaseMessageItem>& message) {
    const auto me = model::itemEnvironment()->currentUserID();
    const int type = message->chatType.get();
    switch (type) {
        case model::kChatPublic:
        case model::kChatNoble:
        case model::kChatBroadcast:
        case model::kChatPublicGift:
        case model::kChatRoomNotice:
            appendPublic(message);
            break;
        case model::kChatGift:
        case model::kChatPrivate:
        case model::kChatPrizeAward:
            addPrivateMessageItem(message);
            break;
        // The braces end the hold on the speaker lock before trimMessageLists takes it again
        // below. The list may be one over its bound between the two.
        case model::kChatLoudSpeak: {
            RoomListLock l(speakerMessageListLock, "speakerMessageListLock");
            speakerMessageList_.push_back(message);
            break;
        }
        case model::kChatFlower: {
            const int64_t from = message->fromID.get();
            const int64_t to = message->toID.get();
            // With me = 5, a flower 5 to 9 goes into 9's conversation, a flower 9 to 5 goes
            // through addPrivateMessageItem, and a flower 8 to 9 is public only. The sent case
            // looks the receiver up itself and does nothing private if the receiver is not found,
            // whereas addPrivateMessageItem would create a partner for the missing id.
            if (!isMe(me, to)) {
                if (isMe(me, from)) {
                    if (auto receiver = userItemWithId(to)) {
                        receiver->addPrivateMessageItem(message);
                        addUserItemAtPrivateMessageList(receiver);
                        notifyPrivateChat(message);
                    }
                }
                // A flower between two other users touches no conversation.
            } else {
                addPrivateMessageItem(message);
                notifyPrivateChat(message);
            }
            appendPublic(message);
            break;
        }
        case model::kChatFireWorks: {
            // A message of this kind that is not an LRFireWorksMessageItem gives a null cast,
            // counts as a gain of 0 and so stays public only.
            auto fireworks = std::dynamic_pointer_cast<LRFireWorksMessageItem>(message);
            const int64_t gain = fireworks ? fireworks->gainPoint.get() : 0;
            // A gain of 50 from another user is filed in that user's conversation as well as in
            // the public list. A gain of 0, or fireworks set off by the current user, appears in
            // the public list alone.
            if (gain > 0 && !isMe(me, message->fromID.get())) addPrivateMessageItem(message);
            appendPublic(message);
            break;
        }
        default:
            // 4, negative and unknown kinds are kept nowhere.
            break;
    }
    trimMessageLists();
}

// Drops from the front, where the oldest messages are, since both lists grow at the back. The
// public loop takes the lock afresh for each message it removes, while the speaker list is cut
// under one hold. appendPublic has already bounded the public list, so the first loop normally
// ends on its first pass.
void LRCurrentRoomItem::trimMessageLists() {
    for (;;) {
        RoomListLock l(publicMessageListLock, "publicMessageListLock");
        if (publicMessageList_.size() <= kMaxPublicMessages) break;
        publicMessageList_.erase(publicMessageList_.begin());
    }
    RoomListLock l(speakerMessageListLock, "speakerMessageListLock");
    while (speakerMessageList_.size() > kMaxSpeakerMessages)
        speakerMessageList_.erase(speakerMessageList_.begin());
}

void LRCurrentRoomItem::addPrivateMessageItem(std::shared_ptr<LRBaseMessageItem> message) {
    if (!message) return;
    const auto me = model::itemEnvironment()->currentUserID();
    // The conversation belongs to the other side: a message of one's own to 9 is filed under 9,
    // one received from 7 under 7.
    const int64_t partnerID = message->isMine.get() ? message->toID.get() : message->fromID.get();
    std::shared_ptr<LRUserItem> partner;
    {
        // The block gives the user list lock back before the partner is touched and before
        // addUserItem, which takes the same lock.
        RoomListLock l(userListLock, "userListLock");
        partner = userList_.last(partnerID);  // the last one with the id
    }
    if (partner) {
        partner->addPrivateMessageItem(message);
        addUserItemAtPrivateMessageList(partner);
    } else {
        // The partner is not in the room's user list, but may still have a conversation from
        // before. Reusing that object keeps its earlier messages; only an unknown id gets a new
        // one.
        partner = UserItemAtPrivateMessageList(partnerID);
        if (!partner) partner = std::make_shared<LRUserItem>();
        // The id has to be in place before addUserItem, which uses it to look for an existing
        // conversation.
        partner->ID.set(partnerID);
        addUserItem(partner);
        // Held weakly, so a delegate that has gone by the time the main thread runs the task is
        // skipped and not kept alive by it.
        std::weak_ptr<LRCurrentRoomDelegate> delegate = delegate_.get();
        postOnMain([delegate, partnerID] {
            if (auto d = delegate.lock()) d->OnUserEnter(partnerID);
        });
        partner->isHermitState.set(true);
        // The id serves as the name here, for a reused partner too: 1234 is named "1234".
        partner->setName(std::to_string(partnerID));
        partner->addPrivateMessageItem(message);
        addUserItemAtPrivateMessageList(partner);
    }
    // Messages the current user sent raise no new-message notification.
    if (!isMe(me, message->fromID.get()))
        postOnMain([] { LRCurrentRoomItem::postNotificationNewPrivateMessage(1); });
}

// The task shares ownership of the message, which therefore lives until the delegate has seen it,
// but holds the delegate only weakly.
void LRCurrentRoomItem::notifyPrivateChat(const std::shared_ptr<LRBaseMessageItem>& message) {
    std::weak_ptr<LRCurrentRoomDelegate> delegate = delegate_.get();
    postOnMain([delegate, message] {
        if (auto d = delegate.lock()) d->OnPrivateChatNotify(message);
    });
}

void LRCurrentRoomItem::addUserItemAtPrivateMessageList(std::shared_ptr<LRUserItem> user) {
    if (!user) return;
    addUserItemAtPrivateMessageListPart(user);
}

// Keeps the private list ordered by latest activity, front first, and makes sure the partner is
// among the recent users as well. With A, B, C listed, a message for C gives C, A, B.
void LRCurrentRoomItem::addUserItemAtPrivateMessageListPart(
    const std::shared_ptr<LRUserItem>& user) {
    addUserItemAtRecentUserList(user);
    // Asked before the block below, because the look-up takes the private list lock itself.
    const bool listed = isExistAtPrivateMessageList(user->ID.get());
    {
        RoomListLock l(privateMessageListLock, "privateMessageListLock");
        if (listed) std::erase(privateMessageList_, user);
        privateMessageList_.insert(privateMessageList_.begin(), user);
    }
    RoomListLock l(privateMessageListLock, "privateMessageListLock");
    // The partner at the back has been quiet the longest and goes first. Its messages are marked
    // read because the user object can live on in other lists after numUnreadMessage has stopped
    // counting it.
    while (privateMessageList_.size() > kMaxPrivatePartners) {
        // Room lock first, then the partner's conversation lock.
        privateMessageList_.back()->setAllPrivateMessageRead();
        privateMessageList_.pop_back();
    }
}

std::shared_ptr<LRUserItem> LRCurrentRoomItem::UserItemAtPrivateMessageList(int64_t id) const {
    RoomListLock l(privateMessageListLock, "privateMessageListLock");
    for (const auto& u : privateMessageList_)
        if (u->ID.get() == id) return u;
    return nullptr;
}

bool LRCurrentRoomItem::isExistAtPrivateMessageList(int64_t id) const {
    return indexOfPrivateMessageList(id) >= 0;
}

// The index holds only for the moment of the call: the next message can move a partner to the
// front and shift the others.
int LRCurrentRoomItem::indexOfPrivateMessageList(int64_t id) const {
    RoomListLock l(privateMessageListLock, "privateMessageListLock");
    for (size_t i = 0; i < privateMessageList_.size(); ++i)
        if (privateMessageList_[i]->ID.get() == id) return static_cast<int>(i);
    return -1;
}

int LRCurrentRoomItem::numUnreadMessage() const {
    RoomListLock l(privateMessageListLock, "privateMessageListLock");
    int n = 0;
    for (const auto& u : privateMessageList_) n += u->unReadMessageNum();
    return n;
}

bool LRCurrentRoomItem::isExistUnreadMessage() const {
    RoomListLock l(privateMessageListLock, "privateMessageListLock");
    return std::any_of(privateMessageList_.begin(), privateMessageList_.end(),
                       [](const auto& u) { return u->isExitUnReadMessage(); });
}

void LRCurrentRoomItem::setAllPrivateMessageRead() {
    RoomListLock l(privateMessageListLock, "privateMessageListLock");
    for (const auto& u : privateMessageList_) u->setAllPrivateMessageRead();
}

// The search runs from the front, so if several partners hold the mark, the most recently active
// one is returned.
std::shared_ptr<LRUserItem> LRCurrentRoomItem::userItemWithGiftPackMark(int mark) const {
    RoomListLock l(privateMessageListLock, "privateMessageListLock");
    for (const auto& u : privateMessageList_)
        if (u->containGiftPackMark(mark)) return u;
    return nullptr;
}

void LRCurrentRoomItem::postNotificationNewPrivateMessage(int value) {
    LRBaseMessageItem::postNotificationNewPrivateMessage(value);
}

// Calls the delegate at once on the calling thread, unlike the enter notice in
// addPrivateMessageItem, which is posted to the main thread.
void LRCurrentRoomItem::OnUserEnter(int64_t userID) {
    if (auto d = delegate_.get().lock()) d->OnUserEnter(userID);
}

// Returns a copy made under the lock, so a caller can walk it while new messages arrive. The
// message objects themselves are shared with the room.
LRCurrentRoomItem::MessageList LRCurrentRoomItem::publicMessageList() const {
    RoomListLock l(publicMessageListLock, "publicMessageListLock");
    return publicMessageList_;
}

LRCurrentRoomItem::MessageList LRCurrentRoomItem::speakerMessageList() const {
    RoomListLock l(speakerMessageListLock, "speakerMessageListLock");
    return speakerMessageList_;
}

LRCurrentRoomItem::UserList LRCurrentRoomItem::privateMessageList() const {
    RoomListLock l(privateMessageListLock, "privateMessageListLock");
    return privateMessageList_;
}
