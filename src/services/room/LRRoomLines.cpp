// The room bridge's common steps: filing a line and announcing it, notices,
// the delegate relays of the current room and the media bridge.
#include "model/current/LRCurrentUserItem.h"
#include "model/messages/LRMessageItem.h"
#include "model/messages/LRNoticeMessageItems.h"
#include "platform/foundation/Log.h"
#include "services/room/LRRoomWebClientManager.h"
#include "services/room/RoomRelays.h"

namespace services::room {

// The room calls on the main loop already: passed on at once, so the calls
// keep the order in which they were made.
void RoomRelay::OnPrivateChatNotify(std::shared_ptr<LRBaseMessageItem> message) {
    // The relay holds the bridge weakly and locks it for the length of the call, so a room that
    // outlives the bridge passes nothing on.
    if (auto b = bridge_.lock())
        b->tellDelegate([&](LRRoomWebClientDelegate& d) { d.OnPrivateChatNotify(message); });
}

void RoomRelay::OnUserEnter(int64_t userID) {
    if (auto b = bridge_.lock())
        b->tellDelegate([&](LRRoomWebClientDelegate& d) { d.OnUserEnter(userID); });
}

void LRRoomWebClientManager::installRoomRelay() {
    // One relay is made at the first call and used again for later rooms; weak_from_this gives it
    // a reference that does not keep the bridge alive. The current room has to be set before this
    // runs, as loginRoom does, since without one no delegate is set.
    if (!roomRelay_) roomRelay_ = std::make_shared<RoomRelay>(weak_from_this());
    if (auto room = currentRoom()) room->setDelegate(roomRelay_);
}

// With nobody logged in no ID matches, not even 0.
bool LRRoomWebClientManager::isMe(int64_t id) const {
    auto me = currentUser();
    return me && me->ID.get() == id;
}

// Without the hook no text counts as illegal.
bool LRRoomWebClientManager::illegal(const std::optional<std::string>& text) const {
    return services_.checkIllegalWord && services_.checkIllegalWord(text);
}

bool LRRoomWebClientManager::limitGiftShow() const {
    return services_.limitGiftShow && services_.limitGiftShow();
}

void LRRoomWebClientManager::announcePublic(std::shared_ptr<LRBaseMessageItem> line) {
    notifyDelegate(
        [line = std::move(line)](LRRoomWebClientDelegate& d) { d.OnPublicChatNotify(line); });
}

void LRRoomWebClientManager::announcePrivate(std::shared_ptr<LRBaseMessageItem> line) {
    notifyDelegate(
        [line = std::move(line)](LRRoomWebClientDelegate& d) { d.OnPrivateChatNotify(line); });
}

void LRRoomWebClientManager::addPublicLine(const std::shared_ptr<LRCurrentRoomItem>& room,
                                           std::shared_ptr<LRBaseMessageItem> line) {
    // Filing comes first, so the room has been handed the line before a screen hears of it.
    // Without a room the line is still announced. The pointer is copied here and moved away in the
    // last call, so nothing may use it after that.
    if (room) room->addMessageItem(line);
    announcePublic(std::move(line));
}

void LRRoomWebClientManager::addPrivateLine(const std::shared_ptr<LRCurrentRoomItem>& room,
                                            std::shared_ptr<LRBaseMessageItem> line) {
    if (room) room->addMessageItem(line);
    announcePrivate(std::move(line));
}

void LRRoomWebClientManager::addNotice(const std::shared_ptr<LRCurrentRoomItem>& room,
                                       int64_t managerId, int64_t userId, int type,
                                       std::optional<std::string> text) {
    auto notice = std::make_shared<LRPublicNoticeMessageItem>();
    notice->initWithManagerID(managerId, userId, type, std::move(text));
    addPublicLine(room, notice);
}

void LRRoomWebClientManager::OnCalcTRR(std::shared_ptr<LRAVSInfoItem> server) {
    notifyDelegate(
        [server = std::move(server)](LRRoomWebClientDelegate& d) { d.OnCalcTRR(server); });
}

void LRRoomWebClientManager::OnNetworkLostRateWithMicIndex(int micIndex) {
    notifyDelegate(
        [micIndex](LRRoomWebClientDelegate& d) { d.OnNetworkLostRateWithMicIndex(micIndex); });
}

void LRRoomWebClientManager::OnLoudSpeakerResult(int code, const std::string& reason) {
    // reason is copied into the task, since the caller's string may be gone by the time the main
    // loop runs it.
    notifyDelegate(
        [code, reason](LRRoomWebClientDelegate& d) { d.OnLoudSpeakerResult(code, reason); });
}

}  // namespace services::room
