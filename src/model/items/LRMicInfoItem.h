// One mic slot of the room as the room server reports it, with the user
// speaking on it (a placeholder user while it is empty) and this client's
// own switches for its audio and video.
//
// Threads: written by the room manager on the room network thread, read on
// the main thread and by the media manager. speakerUserItem is replaced and
// read under the current room's mic-list lock; the other fields are
// Properties.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/items/ItemConventions.h"
#include "model/items/LRUserItem.h"

class LRMicInfoItem {
  public:
    static constexpr int kAudioOpen = 2;  // micState bit values
    static constexpr int kVideoOpen = 4;

    LRMicInfoItem() = default;
    void initBase();

    model::Property<int> micIndex{1};
    model::Property<bool> supportVideo{false};
    model::Property<int> micState{0};
    model::Property<int> micTimeLen{0};
    model::Property<int64_t> managerUserID{0};
    model::Property<int> deltaSpeakTime{0};
    model::Property<int> videoWidth{176};
    model::Property<int> videoHeight{144};
    model::Property<int> videoFormat{16};
    model::Property<int> bitsPerSec{20};
    // Under the current room's mic-list lock.
    std::shared_ptr<LRUserItem> speakerUserItem;
    model::Property<bool> localAudioOpenState{true};
    model::Property<bool> localVideoOpenState{true};

    // The six fields; the speaker becomes a placeholder user named by
    // "FLOWER_MESSAGE14" ("此麦当前无人") carrying the mic's index.
    void initWithMicIndex(int index, bool video, int state, int timeLen, int64_t managerID,
                          int deltaTime);

    bool getMicStateOpenState() const { return (micState.get() & kAudioOpen) != 0; }
    bool getVideoStateOpenState() const { return (micState.get() & kVideoOpen) != 0; }
    void switchMicOpenState(bool open);
    void switchVideoOpenState(bool open);

    std::string description();
};
