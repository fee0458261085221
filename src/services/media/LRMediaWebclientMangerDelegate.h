// What the media bridge tells the screen in front. Every method is optional;
// a delegate that shows video says so through wantsMicVideo(), and frames
// are converted only for such a delegate.
#pragma once

#include <cstdint>

namespace services::media {

class LRMediaWebclientMangerDelegate {
  public:
    virtual ~LRMediaWebclientMangerDelegate() = default;
    // Main thread: 1 joined, 10/11/12 the bridge's own failures, other
    // values the engine's join result.
    virtual void OnConnectionMediaResult(int result) {}
    // True when playMicVideo is implemented (the frames are worth converting).
    virtual bool wantsMicVideo() const { return false; }
    // Engine thread, synchronously: packed RGB24, bottom row first; the bytes
    // are valid only during the call.
    virtual void playMicVideo(const uint8_t* rgb, int width, int height, int index) {}
    virtual void OnMediaMessageStart(int micIndex) {}
    virtual void OnAudioMessageStart(int playerMic) {}
};

}  // namespace services::media
