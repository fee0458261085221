// An image view that plays a sequence of frames once, then hides itself and
// posts "gifAnimationFinish" with the caller's state number (an int32_t in
// the notification's object), so the caller knows which play ended. The
// frames are a numbered set of bundle pictures ("up_1" ... "up_20") or the
// frames of an animated GIF. A new play, setImage or the view's end stops the
// running play without a notice. While a play runs its timer keeps the view
// alive.
//
// Thread: the main thread (plays, timers on the UI main loop, the notice).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets/SCGIFImageFrame.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"

class SCGIFImageView : public ui::ImageView {
  public:
    static constexpr const char* kFinishNotification = "gifAnimationFinish";
    static constexpr double kSetFrameSeconds = 0.1;
    static constexpr int kOverFrames = 10;     // "over_"
    static constexpr int kChickenFrames = 9;   // "chicken_"
    static constexpr int kDefaultFrames = 20;  // any other set

    explicit SCGIFImageView(
        const ui::Rect& frame = {},
        platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter());
    ~SCGIFImageView() override;
    const char* className() const override { return "SCGIFImageView"; }

    // Plays the bundle pictures "<prefix>1" ... "<prefix>N" once, 0.1 s
    // each; nullopt does nothing.
    void setImageName(const std::optional<std::string>& name, int32_t gifState);
    // Plays the frames of a GIF once; data of fewer than two frames is shown
    // as a still picture and posts nothing; nullopt does nothing.
    void setData(const std::optional<std::vector<uint8_t>>& data, int32_t gifState);
    // Shows a still picture and stops any play (hides the image view's own).
    void setImage(gfx::ImagePtr image);
    void resetTimer();

    // How many pictures the set of a prefix has.
    static int frameCountForPrefix(const std::string& prefix);

    int32_t currentImageIndex() const { return currentImageIndex_; }
    int32_t countOK() const { return countOK_; }
    int32_t gifState() const { return gifState_; }
    const std::optional<std::vector<SCGIFImageFramePtr>>& imageFrameArray() const {
        return imageFrameArray_;
    }
    bool isPlaying() const { return timer_ != 0; }

  private:
    void begin(int32_t gifState);
    void play(std::vector<SCGIFImageFramePtr> frames);
    void showNextImage();

    platform::NotificationCenter& center_;
    int32_t currentImageIndex_ = -1;
    int32_t countOK_ = 0;
    int32_t gifState_ = 0;
    std::optional<std::vector<SCGIFImageFramePtr>> imageFrameArray_;
    platform::RunLoop::TimerId timer_ = 0;
};
