// The hall's end of the preview's frame path. The media manager hands every
// decoded frame to its delegate on the engine's video thread; this object is
// that delegate for the hall. It holds what the frame path may read, under
// one lock: the preview tile in front, whether frames are drawn now
// (shouldShowVideo) and the previewed mic. A frame of that mic, while frames
// are drawn, goes straight to the tile (which copies it under its own lock
// and redraws on the main thread); every other frame is dropped. The frame
// path touches no other view and never calls the media manager.
//
// The main thread is the one owner of the tile: it sets and clears it here,
// so a tile is never released on the engine thread. The media manager's
// main-thread callback (the connect result) goes on to the hall, held weakly.
//
// Thread: the setters on the main thread; playMicVideo on any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/foundation/Mutex.h"
#include "services/media/LRMediaWebclientMangerDelegate.h"

class LRShowVideoView;

class LRHallVideoSink : public services::media::LRMediaWebclientMangerDelegate {
  public:
    // The connect result, on the main thread.
    explicit LRHallVideoSink(std::function<void(int result)> onConnectionResult);
    ~LRHallVideoSink() override;

    // ---- main thread
    void setTile(std::shared_ptr<LRShowVideoView> tile) EXCLUDES(mutex_);
    // Clears the tile when it is that one (a grid view handed out again).
    void forgetTile(const LRShowVideoView* tile) EXCLUDES(mutex_);
    std::shared_ptr<LRShowVideoView> tile() const EXCLUDES(mutex_);
    void setShouldShowVideo(bool on) EXCLUDES(mutex_);
    bool shouldShowVideo() const EXCLUDES(mutex_);
    void setCurrentMicIndex(int mic) EXCLUDES(mutex_);
    int currentMicIndex() const EXCLUDES(mutex_);
    // Frames handed to a tile, and dropped (any thread).
    uint64_t framesShown() const EXCLUDES(mutex_);
    uint64_t framesDropped() const EXCLUDES(mutex_);

    // ---- LRMediaWebclientMangerDelegate
    void OnConnectionMediaResult(int result) override;
    bool wantsMicVideo() const override { return true; }
    void playMicVideo(const uint8_t* rgb, int width, int height, int index) override
        EXCLUDES(mutex_);
    // The same, the frame converted straight into the tile's buffer (a frame
    // dropped is not converted at all).
    bool playMicVideoInto(int width, int height, int index,
                          const services::media::MicVideoFrame& frame) override EXCLUDES(mutex_);

  private:
    std::function<void(int)> onConnectionResult_;
    mutable platform::Mutex mutex_;
    std::shared_ptr<LRShowVideoView> tile_ GUARDED_BY(mutex_);
    bool shouldShowVideo_ GUARDED_BY(mutex_) = false;
    int currentMicIndex_ GUARDED_BY(mutex_) = 1;
    uint64_t shown_ GUARDED_BY(mutex_) = 0;
    uint64_t dropped_ GUARDED_BY(mutex_) = 0;
};
