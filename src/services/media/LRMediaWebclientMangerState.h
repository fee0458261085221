// The bridge's preview and mic-stream player state, kept apart from the
// session's so each road lives in its own file. Only the bridge's own
// sources include this header.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/items/LRMicInfoItem.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/OperationQueue.h"
#include "services/media/MicPlayerTable.h"

namespace services::media {

class LRMediaWebclientManger;

struct PreviewState {
    // The four placeholder speakers' mics, index 0 to 3; built once, never
    // replaced, so they are read without a lock (their fields are Properties).
    std::vector<std::shared_ptr<LRMicInfoItem>> avsMicInfoList;
};

// The C text first, as the player hands the context back; the bridge after it.
struct MicStreamContext {
    char text[4] = {};
    LRMediaWebclientManger* bridge = nullptr;
};

// The audio context of a player mic: the OpenAL row, and the bridge.
struct MicStreamAudioContext {
    int32_t row = 0;
    LRMediaWebclientManger* bridge = nullptr;
};

struct MicStreamGlue {
    const MicPlayerTable* table = nullptr;
    std::atomic<MicPlayer*> player{nullptr};
    std::atomic<bool> running{false};
    // Held while a state change uses the handle on the queue's thread, and
    // while the handle is destroyed on main, so a change never reaches a
    // destroyed player.
    platform::Mutex useLock;
    MicStreamContext eventContext;     // "1"
    MicStreamContext videoContext[4];  // mic number N at N
    MicStreamAudioContext audioContext[3];
    platform::OperationQueue setMicStateQueue{"setMicStateQueue", 1};
};

// One queued change of a player mic's state.
class LRSetMicStateOperation : public platform::Operation {
  public:
    LRSetMicStateOperation(std::weak_ptr<LRMediaWebclientManger> bridge)
        : platform::Operation([](platform::Operation&) {}, "LRSetMicStateOperation"),
          bridge_(std::move(bridge)) {}
    void initWithIndex(int32_t index, int32_t type, int32_t value) {
        this->index = index;
        this->type = type;
        this->value = value;
    }
    int32_t index = 0;
    int32_t type = 0;
    int32_t value = 0;

  protected:
    void main() override;

  private:
    std::weak_ptr<LRMediaWebclientManger> bridge_;
};

}  // namespace services::media
