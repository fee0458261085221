// The tile that shows one mic: the mic's live video as the tile's own content
// (a video surface), or, while there is no video to show, the background
// picture with the loading indicator or a state icon. The room screen lays
// one tile per mic into its carousel; the hall and the login home use one for
// their live preview.
//
// States (showVideoType): 0 video; 1 loading (background and indicator);
// 2 and 5 video not open (icon "Icon_setting_not_open"); 4 audio only and
// 6 audio only by the user's own settings (icon "Icon_setting_only_audioB");
// 3 is never kept (asking for it gives 1). The audio-only and not-open
// states hold against loading and video; only 4 overrides them
// (nextShowVideoType), and updateShowVideoType sets the state directly.
//
// Frames: packed RGB24, rows bottom-up, as the media bridge hands them over.
// setImageBuffer copies the frame under bufferLock into the tile's buffer
// (176 x 144 x 3 = 76032 bytes at creation, made again at a new size;
// writeImageBuffer has it converted straight into it), and queues a redraw
// on the main thread, which shows it in state 0: the buffer's bytes are
// handed to the video surface, whose storage of the frame before comes back
// as the buffer, so a frame is never copied on the main thread. Every call
// re-arms the end-of-play check: 2.0 s after the last call the tile goes back
// to loading (unless it is in an icon state).
//
// Threads: made, drawn and released on the main thread (checked in debug
// builds). setImageBuffer is the entry of the engine's video threads (one per
// mic) and, with setShowVideoType, setIsLoadState and setShouldPlay, may be
// called from any thread: these take bufferLock only for their own fields
// (EXCLUDES(bufferLock_)) and never touch the view tree; they queue a redraw
// on the main loop (at most one pending per tile) and re-arm the end-of-play
// check there. The caller keeps the tile alive for the call.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Mutex.h"
#include "platform/foundation/ThreadChecker.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/VideoSurfaceView.h"

class LRMicInfoItem;

class LRShowVideoView : public ui::VideoSurfaceView {
  public:
    static constexpr int kInitialWidth = 176;
    static constexpr int kInitialHeight = 144;
    static constexpr int kBytesPerPixel = 3;
    static constexpr int64_t kEndPlayDelayMs = 2000;
    static constexpr int kBackgroundTag = 6000;
    static constexpr double kIconSide = 50;
    static constexpr double kIndicatorSide = 75;
    static constexpr const char* kBackgroundPicture = "BG_video_view";
    static constexpr const char* kNotOpenIcon = "Icon_setting_not_open";
    static constexpr const char* kAudioOnlyIcon = "Icon_setting_only_audioB";

    enum ShowVideoType {
        kVideo = 0,
        kLoading = 1,
        kVideoNotOpen = 2,
        kNeverKept = 3,
        kAudioOnly = 4,
        kNotOpen = 5,
        kAudioOnlyBySettings = 6
    };

    // initWithFrame:micInfoItem: a tile in state 1 with a 176 x 144 buffer.
    static std::shared_ptr<LRShowVideoView> initWithFrame(
        const ui::Rect& frame, std::shared_ptr<LRMicInfoItem> micInfoItem);
    ~LRShowVideoView() override;
    const char* className() const override { return "LRShowVideoView"; }

    // The state asked for r in state c (c when nothing changes).
    static int nextShowVideoType(int current, int requested);

    // ---- any thread
    // A frame of `length` bytes: dropped (the tile only redraws) when the
    // bytes are missing or shorter than width x height x 3, or a side is not
    // positive or larger than a picture may be.
    void setImageBuffer(const uint8_t* buffer, size_t length, int height, int width)
        EXCLUDES(bufferLock_);
    // The same frame written straight into the tile's buffer: `write` is
    // given width x height x 3 bytes to fill (packed RGB24, rows bottom-up)
    // and runs under bufferLock, so a converted frame is not copied again.
    // A side not positive or larger than a picture may be drops the frame.
    void writeImageBuffer(int height, int width, const std::function<void(uint8_t*)>& write)
        EXCLUDES(bufferLock_);
    void setShowVideoType(int type) EXCLUDES(bufferLock_);
    int showVideoType() const EXCLUDES(bufferLock_);
    void setIsLoadState(bool on);
    bool isLoadState() const { return isLoadState_.load(); }
    bool shouldPlay() const { return shouldPlay_.load(); }
    void setShouldPlay(bool on) { shouldPlay_.store(on); }
    bool hasVideoData() const { return hasVideoData_.load(); }
    void setHasVideoData(bool on) { hasVideoData_.store(on); }

    // ---- main thread
    void updateShowVideoType() EXCLUDES(bufferLock_);
    void endPlayAction();
    void redraw() EXCLUDES(bufferLock_);
    void drawView() EXCLUDES(bufferLock_);
    void layoutSubviews() override;
    void reshapeFramebuffer();
    // In state 0, a top-down picture of the latest frame; nil otherwise.
    gfx::ImagePtr createCurrentImage() EXCLUDES(bufferLock_);
    gfx::ImagePtr glToUIImage() EXCLUDES(bufferLock_);
    void startActivity();
    void stopActivity();
    void addActivityIndicatorView();
    void clearImageBuffer() EXCLUDES(bufferLock_);
    void removeAllSubviews();
    void reInitDrawValues() {}

    const std::shared_ptr<LRMicInfoItem>& micInfoItem() const { return micInfoItem_; }
    void setMicInfoItem(std::shared_ptr<LRMicInfoItem> item) { micInfoItem_ = std::move(item); }
    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    void setImageView(std::shared_ptr<ui::ImageView> v) { imageView_ = std::move(v); }
    const std::shared_ptr<ui::ActivityIndicatorView>& indicatorView() const {
        return indicatorView_;
    }
    bool showBgImageView() const { return showBgImageView_; }
    void setShowBgImageView(bool on) { showBgImageView_ = on; }
    int periousShowVideoType() const { return periousShowVideoType_; }
    int viewwidth() const { return viewwidth_; }
    int viewHeight() const { return viewHeight_; }
    int backingWidth() const { return backingWidth_; }
    int backingHeight() const { return backingHeight_; }
    bool shouldShowWait() const { return shouldShowWait_; }

    // The frame fields, for the screens' checks and tests (any thread).
    int width() const EXCLUDES(bufferLock_);
    int height() const EXCLUDES(bufferLock_);
    int size() const EXCLUDES(bufferLock_);
    // Frames given without enough bytes (any thread).
    uint64_t droppedImageBuffers() const { return droppedBuffers_.load(); }
    // Bytes allocated for frames (0 once cleared).
    size_t bufferCapacity() const EXCLUDES(bufferLock_);

    // The frame's rows in the opposite order (bottom-up to top-down).
    static std::vector<uint8_t> reversedRows(const uint8_t* rows, int width, int height);

    void describe(std::string& out) const override;

  private:
    explicit LRShowVideoView(const ui::Rect& frame);
    // The frame fields for a new frame of that size, its buffer sized to it
    // (bytes); false (counted) for a size no picture may have.
    bool takeFrameLocked(int height, int width, size_t bytes) REQUIRES(bufferLock_);
    // The latest frame's bytes: the buffer's, or the surface's once given to it.
    const std::vector<uint8_t>& latestFrameLocked() const REQUIRES(bufferLock_);
    // A redraw on the main loop, at once, or for a new frame by the display
    // frame it is due in.
    void queueRedraw(bool forFrame = false);
    void armEndPlay();
    void endPlayCheck();

    platform::ThreadChecker thread_;

    mutable platform::Mutex bufferLock_;
    std::vector<uint8_t> imageBuffer_ GUARDED_BY(bufferLock_);
    bool hasBuffer_ GUARDED_BY(bufferLock_) = false;
    // The buffer's frame went to the surface, which holds it now (the buffer
    // then holds the storage of the frame shown before, to be filled again).
    bool bufferGiven_ GUARDED_BY(bufferLock_) = false;
    int size_ GUARDED_BY(bufferLock_) = 0;
    int width_ GUARDED_BY(bufferLock_) = kInitialWidth;
    int height_ GUARDED_BY(bufferLock_) = kInitialHeight;
    int showVideoType_ GUARDED_BY(bufferLock_) = kLoading;
    // When the frame in the buffer was handed over, until it is shown.
    std::optional<int64_t> handedOverMs_ GUARDED_BY(bufferLock_);

    std::atomic<bool> hasVideoData_{false};
    std::atomic<bool> shouldPlay_{true};
    std::atomic<bool> isLoadState_{true};
    std::atomic<bool> redrawQueued_{false};
    std::atomic<uint64_t> droppedBuffers_{0};
    // The end-of-play check: the time of the last frame call, and whether a
    // check is armed on the loop (one timer however many frames come).
    std::atomic<int64_t> lastFrameMs_{0};
    std::atomic<bool> endPlayArmed_{false};
    std::atomic<uint64_t> endPlayTimer_{0};

    // Main thread.
    int periousShowVideoType_ = kVideo;
    bool showBgImageView_ = true;
    bool shouldShowWait_ = true;
    int viewwidth_ = 0;
    int viewHeight_ = 0;
    int backingWidth_ = 0;
    int backingHeight_ = 0;
    std::shared_ptr<LRMicInfoItem> micInfoItem_;
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::ActivityIndicatorView> indicatorView_;
};
