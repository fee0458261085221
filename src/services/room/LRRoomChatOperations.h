// The two operations of the room bridge's chat queue (dataProcessQueue): a
// line the user sends and a line the room server delivered. The queue runs
// one at a time in the order of arrival, so the room's lists and the screen
// see sent and received lines in one order.
//
// Threads: made on the main loop (send) or the room network thread
// (receive), run on the queue's thread. Each holds the bridge weakly: an
// operation left on a queue of a bridge that is gone does nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/OperationQueue.h"

namespace services::room {

class LRRoomWebClientManager;

class LRRoomSendChatMessageOperation : public platform::Operation {
  public:
    LRRoomSendChatMessageOperation(std::weak_ptr<LRRoomWebClientManager> bridge)
        : platform::Operation(nullptr, "LRRoomSendChatMessageOperation"),
          bridge_(std::move(bridge)) {}
    void initWithChatType(int type, int64_t id, std::string text, bool isPublicLine) {
        chatType = type;
        ID = id;
        content = std::move(text);
        isPublic = isPublicLine;
    }

    int chatType = 0;  // 0 public, 2 private, 4 plain (sent as public)
    int64_t ID = 0;    // the addressed user, 0 for nobody
    std::string content;
    bool isPublic = false;  // shown in public even when addressed to a user

  protected:
    void main() override;

  private:
    std::weak_ptr<LRRoomWebClientManager> bridge_;
};

class LRRoomChatMessageOperation : public platform::Operation {
  public:
    LRRoomChatMessageOperation(std::weak_ptr<LRRoomWebClientManager> bridge)
        : platform::Operation(nullptr, "LRRoomChatMessageOperation"), bridge_(std::move(bridge)) {}
    void initWithChatType(int type, int64_t from, int64_t to, std::string lineMood,
                          std::string lineControl, std::string text) {
        chatType = type;
        IDFrom = from;
        IDTo = to;
        mood = std::move(lineMood);
        control = std::move(lineControl);
        content = std::move(text);
    }

    int chatType = 0;
    int64_t IDFrom = 0;
    int64_t IDTo = 0;  // 0 for nobody
    std::string mood;
    std::string control;
    std::string content;

  protected:
    void main() override;

  private:
    std::weak_ptr<LRRoomWebClientManager> bridge_;
};

}  // namespace services::room
