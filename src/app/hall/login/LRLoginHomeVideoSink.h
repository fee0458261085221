// The login home's end of the preview's frame path: the hall's video sink
// (the tile in front, whether frames are drawn, the previewed mic, all under
// one lock; frames of other mics dropped) that also tells the page, on the
// main thread, when a mic's media starts.
//
// Thread: the setters and OnMediaMessageStart on the main thread;
// playMicVideo on any thread.
#pragma once

#include <functional>

#include "app/hall/screen/LRHallVideoSink.h"

class LRLoginHomeVideoSink : public LRHallVideoSink {
  public:
    LRLoginHomeVideoSink(std::function<void(int result)> onConnectionResult,
                         std::function<void(int mic)> onMediaStart)
        : LRHallVideoSink(std::move(onConnectionResult)), onMediaStart_(std::move(onMediaStart)) {}

    void OnMediaMessageStart(int micIndex) override {
        if (onMediaStart_) onMediaStart_(micIndex);
    }

  private:
    std::function<void(int)> onMediaStart_;
};
