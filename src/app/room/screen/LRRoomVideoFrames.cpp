// Mic video frames: the one call of the screen that arrives off the main
// thread, and the gate that lets frames through.
#include "app/room/screen/LRRoomViewController.h"
#include "app/widgets/LRShowVideoView.h"
#include "platform/ui/MainLoop.h"

void LRRoomViewController::playMicVideo(const uint8_t* rgb, int width, int height, int index) {
    // Engine thread: the gate (a stale value lets one frame through or
    // drops one), then the mic's tile under the table's lock, so the main
    // thread cannot take the tile down during the hand-over.
    if (!shouldPlayVideo_.load(std::memory_order_relaxed)) return;
    if (!rgb || width <= 0 || height <= 0 || index < 1) return;
    const size_t length = size_t(width) * size_t(height) * LRShowVideoView::kBytesPerPixel;
    platform::MutexLock lock(micTilesLock_);
    if (size_t(index) > micTiles_.size()) return;
    if (const auto& tile = micTiles_[size_t(index) - 1])
        tile->setImageBuffer(rgb, length, height, width);
}

bool LRRoomViewController::playMicVideoInto(int width, int height, int index,
                                            const services::media::MicVideoFrame& frame) {
    // As playMicVideo; a frame the gate or the table drops is not converted.
    if (!shouldPlayVideo_.load(std::memory_order_relaxed)) return true;
    if (width <= 0 || height <= 0 || index < 1) return true;
    platform::MutexLock lock(micTilesLock_);
    if (size_t(index) > micTiles_.size()) return true;
    if (const auto& tile = micTiles_[size_t(index) - 1])
        tile->writeImageBuffer(height, width,
                               [&frame](uint8_t* out) { frame.writeRgb24BottomUp(out); });
    return true;
}

void LRRoomViewController::openShouldPlayVideo() {
    shouldPlayVideo_.store(true, std::memory_order_relaxed);
}

void LRRoomViewController::closeShouldPlayVideo() {
    // An opening still pending from the last appearance would let frames in
    // while the screen is away or the application in the background.
    cancelPerform(kOpenShouldPlayVideoKey);
    shouldPlayVideo_.store(false, std::memory_order_relaxed);
}

void LRRoomViewController::setMicTiles(std::vector<std::shared_ptr<LRShowVideoView>> tiles) {
    {
        platform::MutexLock lock(micTilesLock_);
        micTiles_.swap(tiles);
    }
    // The old tiles are released here, on the main thread, outside the lock.
}

std::shared_ptr<LRShowVideoView> LRRoomViewController::micTile(int micIndex) const {
    platform::MutexLock lock(micTilesLock_);
    if (micIndex < 1 || size_t(micIndex) > micTiles_.size()) return nullptr;
    return micTiles_[size_t(micIndex) - 1];
}
