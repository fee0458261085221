// What the media bridge tells the screen in front. Every method is optional;
// a delegate that shows video says so through wantsMicVideo(), and frames
// are converted only for such a delegate.
#pragma once

#include <cstdint>

namespace services::media {

// One decoded frame of a mic, not yet converted: writeRgb24BottomUp puts it
// into `out` (width x height x 3 bytes) as packed RGB24, bottom row first.
class MicVideoFrame {
  public:
    virtual void writeRgb24BottomUp(uint8_t* out) const = 0;

  protected:
    ~MicVideoFrame() = default;
};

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
    // Engine thread, synchronously, before playMicVideo: a delegate that keeps
    // frames in buffers of its own has the frame converted straight into one
    // (or drops it unconverted) and says true; the frame is valid only during
    // the call. False: playMicVideo gets it converted.
    virtual bool playMicVideoInto(int width, int height, int index, const MicVideoFrame& frame) {
        return false;
    }
    virtual void OnMediaMessageStart(int micIndex) {}
    virtual void OnAudioMessageStart(int playerMic) {}
};

}  // namespace services::media
