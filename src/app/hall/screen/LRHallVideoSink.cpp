/*
 * Decides for each decoded frame whether it reaches the preview tile, and counts it as shown or
 * dropped. The main thread's setters and the frame calls share their state under one lock, so a
 * frame is checked and delivered against the same tile, mic and flag. Frames come either as
 * finished pixels or as a frame that writes itself into the tile's buffer.
 */
#include "app/hall/screen/LRHallVideoSink.h"

#include "app/widgets/LRShowVideoView.h"

namespace {
// Rows are taken as packed, without padding: 320 by 240 makes 230400 bytes.
constexpr int kBytesPerPixel = 3;
}

LRHallVideoSink::LRHallVideoSink(std::function<void(int)> onConnectionResult)
    : onConnectionResult_(std::move(onConnectionResult)) {}

LRHallVideoSink::~LRHallVideoSink() = default;

void LRHallVideoSink::setTile(std::shared_ptr<LRShowVideoView> tile) {
    std::shared_ptr<LRShowVideoView> old;
    {
        platform::MutexLock lock(mutex_);
        old = std::move(tile_);
        tile_ = std::move(tile);
    }
    // The tile given up goes on the main thread, outside the lock.
}

// Compares addresses only, so a late call for a tile already replaced leaves the newer one in
// place.
void LRHallVideoSink::forgetTile(const LRShowVideoView* tile) {
    std::shared_ptr<LRShowVideoView> old;
    platform::MutexLock lock(mutex_);
    if (tile_.get() == tile) old = std::move(tile_);
    // old is released after the lock (declared before it).
}

std::shared_ptr<LRShowVideoView> LRHallVideoSink::tile() const {
    platform::MutexLock lock(mutex_);
    return tile_;
}

void LRHallVideoSink::setShouldShowVideo(bool on) {
    platform::MutexLock lock(mutex_);
    shouldShowVideo_ = on;
}

bool LRHallVideoSink::shouldShowVideo() const {
    platform::MutexLock lock(mutex_);
    return shouldShowVideo_;
}

void LRHallVideoSink::setCurrentMicIndex(int mic) {
    platform::MutexLock lock(mutex_);
    currentMicIndex_ = mic;
}

int LRHallVideoSink::currentMicIndex() const {
    platform::MutexLock lock(mutex_);
    return currentMicIndex_;
}

uint64_t LRHallVideoSink::framesShown() const {
    platform::MutexLock lock(mutex_);
    return shown_;
}

uint64_t LRHallVideoSink::framesDropped() const {
    platform::MutexLock lock(mutex_);
    return dropped_;
}

void LRHallVideoSink::OnConnectionMediaResult(int result) {
    if (onConnectionResult_) onConnectionResult_(result);
}

void LRHallVideoSink::playMicVideo(const uint8_t* rgb, int width, int height, int index) {
    platform::MutexLock lock(mutex_);
    // The checks and the hand-over share one lock, so the tile cannot be swapped between them.
    if (!shouldShowVideo_ || index != currentMicIndex_ || !tile_ || !rgb || width <= 0 ||
        height <= 0) {
        ++dropped_;
        return;
    }
    // The tile copies the frame under its own lock; it stays alive while this
    // lock is held, as the main thread swaps tiles only under it.
    const size_t length = size_t(width) * size_t(height) * kBytesPerPixel;
    // Height comes before width here, the reverse of this method's own parameters.
    tile_->setImageBuffer(rgb, length, height, width);
    ++shown_;
}

bool LRHallVideoSink::playMicVideoInto(int width, int height, int index,
                                       const services::media::MicVideoFrame& frame) {
    platform::MutexLock lock(mutex_);
    if (!shouldShowVideo_ || index != currentMicIndex_ || !tile_ || width <= 0 || height <= 0) {
        ++dropped_;
        // A dropped frame also returns true, the same as a shown one.
        return true;
    }
    tile_->writeImageBuffer(height, width,
                            [&frame](uint8_t* out) { frame.writeRgb24BottomUp(out); });
    ++shown_;
    return true;
}
