// Small objects the room bridge hands to others in its place: the current
// room's delegate (its flower and partner announcements go on to the bridge's
// screen) and the hub observer of the gift-list requests. Each holds the
// bridge weakly, so an announcement after the bridge is gone does nothing.
//
// Threads: called on the main loop.
#pragma once

#include <memory>

#include "model/current/LRCurrentRoomDelegate.h"
#include "services/web/LRWebClientDelegate.h"

namespace services::room {

class LRRoomWebClientManager;

class RoomRelay : public LRCurrentRoomDelegate {
  public:
    explicit RoomRelay(std::weak_ptr<LRRoomWebClientManager> bridge) : bridge_(std::move(bridge)) {}
    void OnPrivateChatNotify(std::shared_ptr<LRBaseMessageItem> message) override;
    void OnUserEnter(int64_t userID) override;

  private:
    std::weak_ptr<LRRoomWebClientManager> bridge_;
};

class GiftListObserver : public services::web::LRWebClientHTTPDelegate {
  public:
    explicit GiftListObserver(std::weak_ptr<LRRoomWebClientManager> bridge)
        : bridge_(std::move(bridge)) {}
    void receiveData(const services::web::LRWebNotification& notification) override;
    void receiveErro(const services::web::LRWebNotification& notification) override;

  private:
    std::weak_ptr<LRRoomWebClientManager> bridge_;
};

}  // namespace services::room
