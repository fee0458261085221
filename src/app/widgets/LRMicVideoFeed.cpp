/*
 * Hands video pictures to the tile of the mic they belong to. The tile list is changed only on the
 * thread that thread_ stands for, while playMicVideo makes no such check, so both sides take
 * mutex_ around tiles_. Mic numbers count from 1: mic 3 is tiles_[2].
 */
#include "app/widgets/LRMicVideoFeed.h"

#include <utility>

#include "app/widgets/LRShowVideoView.h"
#include "platform/gfx/Image.h"

LRMicVideoFeed::LRMicVideoFeed() = default;

LRMicVideoFeed::~LRMicVideoFeed() = default;

void LRMicVideoFeed::setTiles(std::vector<std::shared_ptr<LRShowVideoView>> tiles) {
    RC_CHECK_THREAD(thread_);
    {
        platform::MutexLock lock(mutex_);
        tiles_.swap(tiles);
    }
    // The tiles held before are let go here, on the main thread.
}

void LRMicVideoFeed::setTile(int micNumber, std::shared_ptr<LRShowVideoView> tile) {
    RC_CHECK_THREAD(thread_);
    if (micNumber < 1) return;
    // Declared outside the locked block so that the replaced tile is let go after the mutex is
    // free.
    std::shared_ptr<LRShowVideoView> old;
    {
        platform::MutexLock lock(mutex_);
        if (size_t(micNumber) > tiles_.size()) {
            if (!tile) return;
            // Setting mic 5 in a list of 2 grows it to 5 and leaves mics 3 and 4 null, which
            // playMicVideo treats as having no tile.
            tiles_.resize(size_t(micNumber));
        }
        old = std::exchange(tiles_[size_t(micNumber - 1)], std::move(tile));
    }
}

void LRMicVideoFeed::clear() {
    setTiles({});
}

std::shared_ptr<LRShowVideoView> LRMicVideoFeed::tileOfMic(int micNumber) const {
    RC_CHECK_THREAD(thread_);
    platform::MutexLock lock(mutex_);
    if (micNumber < 1 || size_t(micNumber) > tiles_.size()) return nullptr;
    return tiles_[size_t(micNumber - 1)];
}

void LRMicVideoFeed::playMicVideo(const uint8_t* rgb, int width, int height, int index) {
    // The bridge hands over exactly one picture; a side it could not have
    // allocated is refused before the byte count is formed.
    const bool sane =
        width > 0 && height > 0 && width <= gfx::Image::kMaxSide && height <= gfx::Image::kMaxSide;
    // A picture of 320 by 240 gives 230400 bytes. A refused size goes on with length 0.
    playMicVideo(rgb, sane ? size_t(width) * size_t(height) * 3 : 0, width, height, index);
}

void LRMicVideoFeed::playMicVideo(const uint8_t* rgb, size_t length, int width, int height,
                                  int index) {
    if (!videoOn_.load() || index < 1) {
        dropped_.fetch_add(1);
        return;
    }
    platform::MutexLock lock(mutex_);
    if (size_t(index) > tiles_.size() || !tiles_[size_t(index - 1)]) {
        dropped_.fetch_add(1);
        return;
    }
    // The tile takes height before width. The mutex stays held during the call, so setTile and
    // setTiles wait until it returns.
    tiles_[size_t(index - 1)]->setImageBuffer(rgb, length, height, width);
    delivered_.fetch_add(1);
}
