/*
 * Steps a view through a list of timed frames by a chain of main-loop timers. setImageName and
 * setData run begin, build a frame list and pass it to play; showNextImage then shows one frame
 * and schedules its own next call. Timer, index, counter and list describe the one current play,
 * so begin cancels a pending timer before a new list goes in.
 */
#include "app/widgets/SCGIFImageView.h"

#include <cmath>

#include "app/widgets/LRImageCategory.h"
#include "platform/gfx/AnimatedImage.h"
#include "platform/ui/MainLoop.h"

SCGIFImageView::SCGIFImageView(const ui::Rect& frame, platform::NotificationCenter& center)
    : ui::ImageView(frame), center_(center) {}

SCGIFImageView::~SCGIFImageView() {
    resetTimer();
}

int SCGIFImageView::frameCountForPrefix(const std::string& prefix) {
    if (prefix == "over_") return kOverFrames;
    if (prefix == "chicken_") return kChickenFrames;
    return kDefaultFrames;
}

// An id of 0 stands for no pending timer, which is also what isPlaying reads.
void SCGIFImageView::resetTimer() {
    if (timer_ != 0) ui::mainLoop().cancelTimer(timer_);
    timer_ = 0;
}

void SCGIFImageView::begin(int32_t gifState) {
    setHidden(false);
    gifState_ = gifState;
    countOK_ = 0;
    resetTimer();
}

void SCGIFImageView::setImageName(const std::optional<std::string>& name, int32_t gifState) {
    if (!name) return;
    begin(gifState);
    const int count = frameCountForPrefix(*name);
    std::vector<SCGIFImageFramePtr> frames;
    frames.reserve(size_t(count));
    for (int i = 1; i <= count; ++i)
        frames.push_back(std::make_shared<SCGIFImageFrame>(
            LRImageCategory::imageWithName(*name + std::to_string(i)), kSetFrameSeconds));
    play(std::move(frames));
}

void SCGIFImageView::setData(const std::optional<std::vector<uint8_t>>& data, int32_t gifState) {
    if (!data) return;
    begin(gifState);
    std::vector<SCGIFImageFramePtr> frames;
    for (gfx::ImageFrame& f : gfx::decodeGifFrames(*data))
        frames.push_back(std::make_shared<SCGIFImageFrame>(
            std::move(f.image), std::max(f.duration, gfx::kMinimumFrameDelay)));
    imageFrameArray_.reset();
    if (frames.size() < 2) {
        setImage(frames.empty() ? gfx::Image::fromData(*data) : frames.front()->image);
        return;
    }
    play(std::move(frames));
}

void SCGIFImageView::setImage(gfx::ImagePtr image) {
    ui::ImageView::setImage(std::move(image));
    resetTimer();
    imageFrameArray_.reset();
}

void SCGIFImageView::play(std::vector<SCGIFImageFramePtr> frames) {
    imageFrameArray_.reset();
    imageFrameArray_ = std::move(frames);
    currentImageIndex_ = -1;
    showNextImage();
}

void SCGIFImageView::showNextImage() {
    if (!imageFrameArray_ || imageFrameArray_->empty()) return;
    const auto& frames = *imageFrameArray_;
    const int32_t count = int32_t(frames.size());
    // play sets the index to -1, so its first call lands on frame 0.
    currentImageIndex_ = (currentImageIndex_ + 1) % count;
    const SCGIFImageFramePtr frame = frames[size_t(currentImageIndex_)];
    // The image view's own setter: the play goes on.
    ui::ImageView::setImage(frame ? frame->image : nullptr);
    ++countOK_;
    resetTimer();
    // The timer holds the view until the play has ended.
    auto self = std::static_pointer_cast<SCGIFImageView>(shared_from_this());
    const int64_t ms = std::llround((frame ? frame->duration : 0) * 1000);
    timer_ = ui::mainLoop().addTimer(ms, [self] {
        // This timer has fired, so its id is dropped before showNextImage reaches resetTimer,
        // which would otherwise cancel a spent id.
        self->timer_ = 0;
        self->showNextImage();
    });
    // The end comes one call after the last frame, so that frame keeps its full duration: with 10
    // frames, the 11th call wraps to the first frame, raises countOK_ to 11 and ends the play.
    if (countOK_ > count) {
        resetTimer();
        setHidden(true);
        // Posted last, because an observer may start a new play from the notice; hiding or
        // cancelling after it would undo that play.
        center_.post(kFinishNotification, std::any(gifState_));
    }
}
