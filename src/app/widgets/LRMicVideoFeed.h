// The road from the media bridge's frames to the mics' video tiles: a screen
// that shows mics (the room with its carousel, the hall and the login home
// with their preview) keeps one feed, gives it the tile of each mic, and
// passes every frame its bridge delegate receives (playMicVideo, on the
// engine's video threads) to the feed, which copies it into the tile of that
// mic number (mic n, 1-based, is tile n - 1) while the screen's video drawing
// is on. Frames of a mic without a tile, or while drawing is off, are dropped.
//
// Threads: the tiles and the drawing switch change on the main thread
// (checked in debug builds); playMicVideo comes from any thread. The tiles
// are held under the feed's lock, and the lock is held while a frame is
// copied into a tile, so:
// - once setTiles() or clear() has returned, no frame reaches a tile the
//   feed held before;
// - a tile is never released on an engine thread: the feed's own references
//   are the only ones the frame path uses, and they are dropped on the main
//   thread.
// The lock is taken for one frame copy at a time; it is taken after the
// bridge's delegate lock and before each tile's bufferLock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/Mutex.h"
#include "platform/foundation/ThreadChecker.h"

class LRShowVideoView;

class LRMicVideoFeed {
  public:
    LRMicVideoFeed();
    ~LRMicVideoFeed();
    LRMicVideoFeed(const LRMicVideoFeed&) = delete;
    LRMicVideoFeed& operator=(const LRMicVideoFeed&) = delete;

    // ---- main thread
    // Mic n's tile at n - 1 (null entries: mics without a tile).
    void setTiles(std::vector<std::shared_ptr<LRShowVideoView>> tiles) EXCLUDES(mutex_);
    // One mic's tile (null removes it); mic numbers from 1.
    void setTile(int micNumber, std::shared_ptr<LRShowVideoView> tile) EXCLUDES(mutex_);
    void clear() EXCLUDES(mutex_);
    std::shared_ptr<LRShowVideoView> tileOfMic(int micNumber) const EXCLUDES(mutex_);
    // The screen's video drawing (on at creation).
    void setVideoOn(bool on) { videoOn_.store(on); }
    bool isVideoOn() const { return videoOn_.load(); }

    // ---- any thread (the engine's video threads)
    // The bridge delegate's call: packed RGB24, rows bottom-up, width x
    // height x 3 bytes valid during the call; index is the mic number.
    void playMicVideo(const uint8_t* rgb, int width, int height, int index) EXCLUDES(mutex_);
    // The same with the byte count known (the tile drops a short frame).
    void playMicVideo(const uint8_t* rgb, size_t length, int width, int height, int index)
        EXCLUDES(mutex_);
    // Frames handed to a tile, and frames dropped (no tile, drawing off).
    uint64_t framesDelivered() const { return delivered_.load(); }
    uint64_t framesDropped() const { return dropped_.load(); }

  private:
    platform::ThreadChecker thread_;
    mutable platform::Mutex mutex_;
    std::vector<std::shared_ptr<LRShowVideoView>> tiles_ GUARDED_BY(mutex_);
    std::atomic<bool> videoOn_{true};
    std::atomic<uint64_t> delivered_{0};
    std::atomic<uint64_t> dropped_{0};
};
