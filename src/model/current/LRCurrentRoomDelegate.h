// What the current room announces besides "newPrivateMessage": a flower that
// concerns the logged-in user and a user a private line brought into the
// room. The room manager installs itself and relays to its own delegate.
// Every call arrives on the main loop; a delegate that is gone gets nothing.
#pragma once

#include <cstdint>
#include <memory>

class LRBaseMessageItem;

class LRCurrentRoomDelegate {
  public:
    virtual ~LRCurrentRoomDelegate() = default;
    virtual void OnPrivateChatNotify(std::shared_ptr<LRBaseMessageItem> message) {}
    virtual void OnUserEnter(int64_t userID) {}
};
