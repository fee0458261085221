// A stand-in for the engine's video threads: one thread that makes a frame
// for each mic at the mics' rate (15 a second) and hands it to the screen
// the way the media bridge does (packed RGB24, bottom row first, valid only
// during the call).
//
// Each mic's picture moves: diagonal stripes in the mic's own colour slide a
// few pixels a frame; a disc in the middle takes a new colour with every
// frame (a stale frame shows the wrong one); a white band runs along the top
// (a picture shown upside down shows it at the bottom).
//
// Threads: start() and stop() on the thread that owns the feed; the sink is
// called on the feed's thread. stop() joins it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "platform/foundation/Mutex.h"

namespace gallery {

class MicFeed {
  public:
    static constexpr int kMics = 3;
    static constexpr int kFramesPerSecond = 15;
    using Rgb = std::array<int, 3>;
    // (bytes, byte count, width, height, mic number 1 to kMics)
    using Sink = std::function<void(const uint8_t*, size_t, int, int, int)>;

    MicFeed(int width, int height, Sink sink, int framesPerSecond = kFramesPerSecond);
    ~MicFeed();
    MicFeed(const MicFeed&) = delete;
    MicFeed& operator=(const MicFeed&) = delete;

    void start();
    void stop();
    bool isRunning() const { return thread_.joinable(); }
    // One frame of every mic, now, on the calling thread.
    void sendOnce();
    // Frames handed over so far, of every mic alike.
    uint64_t framesSent() const { return sent_.load(); }

    int width() const { return width_; }
    int height() const { return height_; }
    // The picture of a mic (0-based) at frame n, x and y from the top left.
    static Rgb colourAt(int mic, uint64_t frame, int x, int y, int width, int height);
    // The middle disc's colour (what a probe at a tile's centre sees).
    static Rgb discColour(int mic, uint64_t frame);
    // The whole frame, rows bottom-up.
    static void fill(std::vector<uint8_t>& out, int mic, uint64_t frame, int width, int height);

  private:
    void run();

    const int width_;
    const int height_;
    const int framesPerSecond_;
    Sink sink_;
    std::vector<uint8_t> frame_;  // the feed's thread (or sendOnce's caller)
    std::atomic<uint64_t> sent_{0};
    platform::Mutex mutex_;
    platform::CondVar wake_;
    bool stopping_ GUARDED_BY(mutex_) = false;
    std::thread thread_;
};

}  // namespace gallery
