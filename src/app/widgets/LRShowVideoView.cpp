/*
 * Shows one mic's video, or a background with an indicator or icon while there is none. Engine
 * threads store a frame and its state under bufferLock_, then queue a redraw; on the main loop
 * redraw() decides whether drawing is needed, and drawView() rebuilds the subviews or hands the
 * buffer to the video surface. Each frame call also moves an end-of-play deadline, whose timer
 * returns the tile to loading when frames stop. Callbacks hold the tile weakly, so one that runs
 * late finds nothing to do.
 */
#include "app/widgets/LRShowVideoView.h"

#include <cmath>
#include <cstring>

#include "app/widgets/LRImageCategory.h"
#include "app/widgets/LRShowVideoViewEnvironment.h"
#include "model/items/LRMicInfoItem.h"
#include "platform/foundation/Log.h"
#include "platform/gfx/CairoContext.h"

namespace {

// States 2, 4, 5 and 6: neither a new frame nor a loading request moves the tile out of them.
bool isIconState(int s) {
    return s == LRShowVideoView::kVideoNotOpen || s == LRShowVideoView::kAudioOnly ||
           s == LRShowVideoView::kNotOpen || s == LRShowVideoView::kAudioOnlyBySettings;
}

// The states that hold against loading and video, bar "not open" (2).
bool isAudioOnlyOrNotOpen(int s) {
    return s == LRShowVideoView::kAudioOnly || s == LRShowVideoView::kNotOpen ||
           s == LRShowVideoView::kAudioOnlyBySettings;
}

}  // namespace

std::shared_ptr<LRShowVideoView> LRShowVideoView::initWithFrame(
    const ui::Rect& frame, std::shared_ptr<LRMicInfoItem> micInfoItem) {
    // The constructor is private, so std::make_shared cannot reach it.
    std::shared_ptr<LRShowVideoView> tile(new LRShowVideoView(frame));
    tile->micInfoItem_ = std::move(micInfoItem);
    return tile;
}

LRShowVideoView::LRShowVideoView(const ui::Rect& frame) : ui::VideoSurfaceView(frame) {
    thread_.bindToCurrent();
    setOpaque(true);
    viewwidth_ = int(std::lround(frame.width()));
    viewHeight_ = int(std::lround(frame.height()));
    reshapeFramebuffer();
    {
        platform::MutexLock lock(bufferLock_);
        imageBuffer_.assign(size_t(kInitialWidth) * kInitialHeight * kBytesPerPixel, 0);
        hasBuffer_ = true;
        width_ = kInitialWidth;
        height_ = kInitialHeight;
        showVideoType_ = kLoading;
    }
    setBackgroundColor(gfx::Color::clear());
    setClipsToBounds(true);
    // Differs from the starting state kLoading on purpose: redraw() skips an unchanged state, so
    // an equal value here would keep the first loading view from being drawn.
    periousShowVideoType_ = kVideo;
}

LRShowVideoView::~LRShowVideoView() {
    if (indicatorView_ && indicatorView_->isAnimating()) indicatorView_->stopAnimating();
    if (uint64_t timer = endPlayTimer_.load()) loop().cancelTimer(timer);
    clearImageBuffer();
}

// Among the icon states the order of strength is 4, 5, 6, 2: a stronger request replaces a weaker
// state, never the reverse. So 5 asked in state 6 gives 5, while 6 asked in state 5 stays 5.
// Requests 1 and 3 differ only in state 2, which 1 leaves alone and 3 turns into loading. An
// unknown request counts as video.
int LRShowVideoView::nextShowVideoType(int c, int r) {
    if (r == c) return c;
    switch (r) {
        case kLoading:
            return isIconState(c) ? c : kLoading;
        case kVideoNotOpen:
            return isAudioOnlyOrNotOpen(c) ? c : kVideoNotOpen;
        case kNeverKept:
            return isAudioOnlyOrNotOpen(c) ? c : kLoading;
        case kAudioOnly:
            return kAudioOnly;
        case kNotOpen:
            return c == kAudioOnly ? c : kNotOpen;
        case kAudioOnlyBySettings:
            return c == kAudioOnly || c == kNotOpen ? c : kAudioOnlyBySettings;
        default:
            return isIconState(c) ? c : kVideo;
    }
}

// ---- any thread

void LRShowVideoView::setImageBuffer(const uint8_t* buffer, size_t length, int height, int width) {
    // Armed before the frame is checked, so even a dropped frame puts off the return to loading.
    armEndPlay();
    const bool sane = buffer && height > 0 && width > 0 && height <= gfx::Image::kMaxSide &&
                      width <= gfx::Image::kMaxSide;
    const size_t bytes = sane ? size_t(height) * size_t(width) * kBytesPerPixel : 0;
    // Sides are bounded before they are multiplied. A 176 x 144 frame needs 76032 bytes: 76031 are
    // dropped, and of a longer buffer only the first 76032 are copied. Just the first drop of a
    // tile is logged, and a null buffer is neither logged nor counted.
    if (!sane || length < bytes) {
        // A frame without its bytes is not read at all.
        if (buffer && droppedBuffers_.fetch_add(1) == 0)
            RC_LOGW("LRShowVideoView::setImageBuffer dropped a frame of %zu bytes for %dx%d",
                    length, width, height);
        queueRedraw();
        return;
    }
    {
        platform::MutexLock lock(bufferLock_);
        takeFrameLocked(height, width, bytes);
        std::memcpy(imageBuffer_.data(), buffer, bytes);
    }
    queueRedraw(true);
}

// The callback must fill the whole frame, since a buffer of the same size still holds older
// pixels. It runs with bufferLock_ held, so it must not call tile methods that take that lock,
// such as width().
void LRShowVideoView::writeImageBuffer(int height, int width,
                                       const std::function<void(uint8_t*)>& write) {
    armEndPlay();
    const bool sane = write && height > 0 && width > 0 && height <= gfx::Image::kMaxSide &&
                      width <= gfx::Image::kMaxSide;
    if (!sane) {
        // An empty callback counts as a drop too.
        if (droppedBuffers_.fetch_add(1) == 0)
            RC_LOGW("LRShowVideoView::writeImageBuffer dropped a frame for %dx%d", width, height);
        queueRedraw();
        return;
    }
    {
        platform::MutexLock lock(bufferLock_);
        takeFrameLocked(height, width, size_t(height) * size_t(width) * kBytesPerPixel);
        write(imageBuffer_.data());
    }
    queueRedraw(true);
}

// The caller passes bytes equal to height x width x 3 and fills the buffer before it releases the
// lock; otherwise a redraw could show old pixels under the new size.
bool LRShowVideoView::takeFrameLocked(int height, int width, size_t bytes) {
    hasVideoData_.store(true);
    // In an icon state the frame is still stored, only not shown, so the newest one is ready when
    // the state allows video again.
    if (!isIconState(showVideoType_)) showVideoType_ = kVideo;
    // A buffer released earlier is made again, so frames show once more; one
    // of another size (a new stream size, or the surface's storage given
    // back) is made at this frame's size.
    if (!hasBuffer_ || imageBuffer_.size() != bytes) {
        std::vector<uint8_t>(bytes).swap(imageBuffer_);
        hasBuffer_ = true;
    }
    height_ = height;
    width_ = width;
    size_ = int(bytes);
    // Marks the buffer as holding an unshown frame. If the frame before was not drawn yet it is
    // simply overwritten, so a slow main thread skips frames and builds no backlog.
    bufferGiven_ = false;
    handedOverMs_ = loop().clock().nowMs();
    return true;
}

// After the handover imageBuffer_ holds recycled storage, so the surface's copy is preferred while
// its size still matches. The reference is good only while the lock is held, and the fallback may
// be shorter than a frame, so the caller checks its length.
const std::vector<uint8_t>& LRShowVideoView::latestFrameLocked() const {
    const size_t bytes = size_t(width_) * size_t(height_) * kBytesPerPixel;
    if (bufferGiven_ && frameBytes().size() >= bytes && frameWidth() == width_ &&
        frameHeight() == height_)
        return frameBytes();
    return imageBuffer_;
}

void LRShowVideoView::setShowVideoType(int type) {
    {
        platform::MutexLock lock(bufferLock_);
        // Read and written under one lock, so a frame arriving on another thread cannot slip in
        // between and have its state overwritten.
        showVideoType_ = nextShowVideoType(showVideoType_, type);
    }
    queueRedraw();
}

int LRShowVideoView::showVideoType() const {
    platform::MutexLock lock(bufferLock_);
    return showVideoType_;
}

void LRShowVideoView::setIsLoadState(bool on) {
    isLoadState_.store(on);
    queueRedraw();
}

int LRShowVideoView::width() const {
    platform::MutexLock lock(bufferLock_);
    return width_;
}

int LRShowVideoView::height() const {
    platform::MutexLock lock(bufferLock_);
    return height_;
}

int LRShowVideoView::size() const {
    platform::MutexLock lock(bufferLock_);
    // Stays 0 until the first accepted frame, although the buffer has its initial size from the
    // start.
    return size_;
}

size_t LRShowVideoView::bufferCapacity() const {
    platform::MutexLock lock(bufferLock_);
    // The buffer's storage goes back and forth with the surface's: what
    // counts is the frame size it is kept at.
    return hasBuffer_ ? size_t(width_) * size_t(height_) * kBytesPerPixel : 0;
}

void LRShowVideoView::queueRedraw(bool forFrame) {
    // One redraw pending at most: it reads the state and the frame when it
    // runs, so the ones it stands for would show the same.
    if (redrawQueued_.exchange(true)) return;
    // A state change that finds a frame's redraw pending is drawn with it, on that display frame,
    // not at once.
    std::weak_ptr<ui::View> weak = weak_from_this();
    auto task = [weak] {
        auto tile = std::static_pointer_cast<LRShowVideoView>(weak.lock());
        if (!tile) return;
        // Lowered before drawing: a frame that arrives during redraw() then queues a redraw of its
        // own. Lowered afterwards, that frame could stay unshown until the next call.
        tile->redrawQueued_.store(false);
        tile->redraw();
    };
    // A frame is shown on its display frame: the main loop need not wake for
    // it before then (the other tiles' frames of that display frame share
    // the wake-up).
    if (forFrame)
        postFrameTask(std::move(task));
    else
        loop().post(std::move(task));
}

void LRShowVideoView::armEndPlay() {
    // A frame moves the deadline; a timer is armed only when none is, and
    // looks again when it fires, so a stream of frames costs no timer churn.
    lastFrameMs_.store(loop().clock().nowMs());
    // Several threads may get here together; the exchange lets one of them arm the timer.
    if (endPlayArmed_.exchange(true)) return;
    std::weak_ptr<ui::View> weak = weak_from_this();
    endPlayTimer_.store(loop().addTimer(kEndPlayDelayMs, [weak] {
        if (auto tile = std::static_pointer_cast<LRShowVideoView>(weak.lock()))
            tile->endPlayCheck();
    }));
}

// ---- main thread

void LRShowVideoView::endPlayCheck() {
    RC_CHECK_THREAD(thread_);
    // Disarm first: a frame arriving from now on arms a new check itself.
    endPlayArmed_.store(false);
    // With frames at 0 and 1500 ms, the timer set at 0 fires at 2000, finds the deadline at 3500
    // and arms itself again for the remaining 1500 ms.
    const int64_t due = lastFrameMs_.load() + kEndPlayDelayMs;
    const int64_t now = loop().clock().nowMs();
    if (now < due) {
        // A frame may have armed a new check since the flag was lowered; that one is enough.
        if (endPlayArmed_.exchange(true)) return;
        std::weak_ptr<ui::View> weak = weak_from_this();
        endPlayTimer_.store(loop().addTimer(due - now, [weak] {
            if (auto tile = std::static_pointer_cast<LRShowVideoView>(weak.lock()))
                tile->endPlayCheck();
        }));
        return;
    }
    endPlayAction();
}

void LRShowVideoView::endPlayAction() {
    RC_CHECK_THREAD(thread_);
    // Goes through nextShowVideoType(), so video becomes loading but an icon state holds.
    setShowVideoType(kLoading);
}

void LRShowVideoView::updateShowVideoType() {
    RC_CHECK_THREAD(thread_);
    auto env = LRShowVideoViewEnvironment::shared();
    const LRMicInfoItem* mic = micInfoItem_.get();
    int state = kLoading;
    // The null test of mic must stay ahead of the read of localVideoOpenState. A tile without a
    // mic therefore ends in state 6.
    if (!env->getUserSwitchViedoIndex() ||
        (env->isWWANStatu() && env->getStopReceiveVideoWhenWWAN()) || !mic ||
        !mic->localVideoOpenState.get()) {
        state = kAudioOnlyBySettings;
    } else {
        std::shared_ptr<LRUserItem> speaker = env->speakerOfMic(*mic);
        if (env->isNotUserItem(speaker ? speaker->ID.get() : 0) || !mic->getMicStateOpenState())
            state = kVideoNotOpen;
    }
    {
        platform::MutexLock lock(bufferLock_);
        // Set past nextShowVideoType(), which is how a tile gets out of an icon state. The result
        // is 1, 2 or 6, never video: from 1, the next frame switches to video.
        showVideoType_ = state;
    }
    queueRedraw();
}

void LRShowVideoView::redraw() {
    RC_CHECK_THREAD(thread_);
    const int state = showVideoType();
    // Video is drawn every time, because each new frame arrives in the same state; the other
    // states look the same until they change.
    if (state != kVideo && state == periousShowVideoType_) return;
    periousShowVideoType_ = state;
    // In the background nothing is drawn, yet the state counts as drawn.
    if (LRShowVideoViewEnvironment::shared()->isEnterBackground()) return;
    drawView();
}

void LRShowVideoView::drawView() {
    RC_CHECK_THREAD(thread_);
    removeAllSubviews();
    const int state = showVideoType();
    if (state != kVideo && state != kNeverKept) {
        std::shared_ptr<ui::ImageView> background;
        // Once frames have come and showBgImageView_ is off, states 1 and 6 leave out the
        // background, so the surface's last frame stays visible.
        const bool overLastFrame = (state == kLoading || state == kAudioOnlyBySettings) &&
                                   hasVideoData() && !showBgImageView_;
        if (!overLastFrame) {
            background = std::make_shared<ui::ImageView>(
                ui::Rect{0, 0, double(viewwidth_), double(viewHeight_)});
            background->setImage(LRImageCategory::imageWithName(kBackgroundPicture, "png"));
            background->setTag(kBackgroundTag);
            background->setBackgroundColor(gfx::Color::clear());
            addSubview(background);
        }
        if (state == kLoading) {
            addActivityIndicatorView();
            return;
        }
        const char* icon = nullptr;
        if (state == kVideoNotOpen || state == kNotOpen) icon = kNotOpenIcon;
        if (state == kAudioOnly || state == kAudioOnlyBySettings) icon = kAudioOnlyIcon;
        if (icon) {
            // The icon is a child of the background, so state 6 over the last frame shows no icon.
            if (background) {
                auto iconView = std::make_shared<ui::ImageView>(
                    ui::Rect{(viewwidth_ - kIconSide) / 2, (viewHeight_ - kIconSide) / 2, kIconSide,
                             kIconSide});
                iconView->setImage(LRImageCategory::imageWithName(icon, "png"));
                background->addSubview(iconView);
            }
            // Returns before the handover, so a waiting frame stays in the buffer, still marked as
            // unshown.
            return;
        }
    }
    // Held across the handover, so no engine thread writes into the buffer while its storage
    // changes places with the surface's.
    platform::MutexLock lock(bufferLock_);
    // A frame the surface has already (a new layout, a state shown again)
    // stays as it is.
    if (!hasBuffer_ || !shouldPlay() || bufferGiven_) return;
    // The new frame's bytes go to the surface; its last frame's storage comes
    // back to be filled again.
    showFrame(imageBuffer_, width_, height_, handedOverMs_);
    // Without this mark the next layout would hand the recycled storage to the surface and bring
    // an older frame back.
    bufferGiven_ = true;
    handedOverMs_.reset();
}

void LRShowVideoView::layoutSubviews() {
    RC_CHECK_THREAD(thread_);
    reshapeFramebuffer();
    // Calls drawView() directly, as redraw() would skip a state that has not changed.
    drawView();
}

void LRShowVideoView::reshapeFramebuffer() {
    backingWidth_ = int(std::lround(bounds().width()));
    backingHeight_ = int(std::lround(bounds().height()));
}

// The input must hold height rows of width x 3 bytes without padding. With 3 rows, output row 0 is
// input row 2 and row 1 stays in place.
std::vector<uint8_t> LRShowVideoView::reversedRows(const uint8_t* rows, int width, int height) {
    const size_t stride = size_t(width) * kBytesPerPixel;
    std::vector<uint8_t> out(stride * size_t(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(out.data() + size_t(y) * stride, rows + size_t(height - 1 - y) * stride,
                    stride);
    return out;
}

gfx::ImagePtr LRShowVideoView::createCurrentImage() {
    RC_CHECK_THREAD(thread_);
    if (showVideoType() != kVideo) return nullptr;
    return glToUIImage();
}

// Does not look at the state, unlike createCurrentImage(). Before the first frame it gives a black
// picture of the initial size, and after clearImageBuffer() null.
gfx::ImagePtr LRShowVideoView::glToUIImage() {
    RC_CHECK_THREAD(thread_);
    std::vector<uint8_t> topDown;
    int w = 0, h = 0;
    {
        platform::MutexLock lock(bufferLock_);
        if (!hasBuffer_) return nullptr;
        w = width_;
        h = height_;
        const std::vector<uint8_t>& latest = latestFrameLocked();
        if (latest.size() < size_t(w) * size_t(h) * kBytesPerPixel) return nullptr;
        // Only this copy is made under the lock; the picture is built after it, so engine threads
        // are not held up.
        topDown = reversedRows(latest.data(), w, h);
    }
    gfx::ImagePtr picture = gfx::Image::fromRGB24(topDown.data(), topDown.size(), w, h, false);
    if (!picture) return nullptr;
    // Drawn once more into a picture of its own size, as the share action
    // wants a picture that owns its pixels.
    auto redrawn = gfx::Image::create(w, h);
    {
        gfx::CairoContext ctx(redrawn);
        ctx.drawImage(*picture, {0, 0, double(w), double(h)});
    }
    return redrawn;
}

void LRShowVideoView::startActivity() {
    RC_CHECK_THREAD(thread_);
    if (indicatorView_) indicatorView_->startAnimating();
}

void LRShowVideoView::stopActivity() {
    RC_CHECK_THREAD(thread_);
    if (indicatorView_) indicatorView_->stopAnimating();
}

void LRShowVideoView::addActivityIndicatorView() {
    RC_CHECK_THREAD(thread_);
    const ui::Rect frame{(viewwidth_ - kIndicatorSide) / 2, (viewHeight_ - kIndicatorSide) / 2,
                         kIndicatorSide, kIndicatorSide};
    // Made once and kept by the member: removeAllSubviews() takes it off the tile, and the next
    // loading state adds the same one again.
    if (!indicatorView_) {
        indicatorView_ =
            std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::White);
        indicatorView_->setHidesWhenStopped(true);
    }
    indicatorView_->setFrame(frame);
    addSubview(indicatorView_);
    indicatorView_->startAnimating();
}

void LRShowVideoView::clearImageBuffer() {
    platform::MutexLock lock(bufferLock_);
    // Swapping with an empty vector gives the memory back, which clear() would not do. The width
    // and height stay, and the next accepted frame makes a new buffer.
    std::vector<uint8_t>().swap(imageBuffer_);
    hasBuffer_ = false;
    bufferGiven_ = false;
}

void LRShowVideoView::removeAllSubviews() {
    RC_CHECK_THREAD(thread_);
    // Works on a copy of the list, because each removal changes the tile's own.
    std::vector<ui::ViewPtr> children = subviews();
    for (const ui::ViewPtr& v : children) v->removeFromSuperview();
}

void LRShowVideoView::describe(std::string& out) const {
    ui::VideoSurfaceView::describe(out);
    // Takes bufferLock_, so describe() must not be called with it held.
    out += " showVideoType=" + std::to_string(showVideoType());
}
