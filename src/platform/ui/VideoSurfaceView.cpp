#include "platform/ui/VideoSurfaceView.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/gfx/CairoContext.h"
#include "platform/ui/Animation.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

struct SinkEntry {
    const Window* window;
    VideoSink* sink;
};

// Main thread only.
std::vector<SinkEntry>& sinks() {
    static std::vector<SinkEntry> list;
    return list;
}

// What v and its subviews draw, in window coordinates (subviews outside v's
// bounds count unless v clips them).
Rect windowExtent(const View& v) {
    Rect r = v.convertRectToView(v.bounds(), nullptr);
    if (v.clipsToBounds()) return r;
    for (const ViewPtr& s : v.subviews())
        if (!s->isHidden() && s->alpha() > 0) r = r.unionWith(windowExtent(*s));
    return r;
}

bool contains(const Rect& outer, const Rect& inner) {
    constexpr double kSlack = 1e-6;
    return inner.minX() >= outer.minX() - kSlack && inner.minY() >= outer.minY() - kSlack &&
           inner.maxX() <= outer.maxX() + kSlack && inner.maxY() <= outer.maxY() + kSlack;
}

// Inside the rounded rectangle that clips with that corner radius (as
// drawn: the radius at most half a side). The rounded rectangle is convex,
// so a rectangle whose four corners lie inside lies inside whole.
bool insideRounded(const Rect& outer, double radius, const Rect& inner) {
    constexpr double kSlack = 1e-6;
    if (!contains(outer, inner)) return false;
    const double r = std::min({radius, outer.width() / 2, outer.height() / 2});
    if (r <= 0) return true;
    auto inside = [&](double x, double y) {
        const double cx = std::clamp(x, outer.minX() + r, outer.maxX() - r);
        const double cy = std::clamp(y, outer.minY() + r, outer.maxY() - r);
        return std::hypot(x - cx, y - cy) <= r + kSlack;
    };
    return inside(inner.minX(), inner.minY()) && inside(inner.maxX(), inner.minY()) &&
           inside(inner.minX(), inner.maxY()) && inside(inner.maxX(), inner.maxY());
}

bool scalesAndMovesOnly(const AffineTransform& t) {
    return t.b == 0 && t.c == 0 && t.a > 0 && t.d > 0;
}

}  // namespace

int64_t VideoSurfaceView::nextDisplayFrameMs(int64_t nowMs) {
    // Rounded up, for clocks before their zero too.
    const int64_t q = nowMs / kDisplayFrameMs, r = nowMs % kDisplayFrameMs;
    return (r > 0 ? q + 1 : q) * kDisplayFrameMs;
}

int64_t VideoSurfaceView::frameDueMs(int64_t handedOverMs) {
    return std::min(nextDisplayFrameMs(handedOverMs),
                    handedOverMs + kDisplayFrameMs - kPresentAllowanceMs);
}

namespace {
// The due time of the frame task this thread is posting (INT64_MIN: none).
thread_local int64_t postingFrameDue = INT64_MIN;
}  // namespace

void VideoSurfaceView::postFrameTask(platform::RunLoop::Task task) {
    platform::RunLoop& main = loop();
    postingFrameDue = frameDueMs(main.clock().nowMs());
    main.post(std::move(task));
    postingFrameDue = INT64_MIN;
}

std::optional<int64_t> VideoSurfaceView::postingFrameDueMs() {
    if (postingFrameDue == INT64_MIN) return std::nullopt;
    return postingFrameDue;
}

VideoSurfaceView::VideoSurfaceView() : VideoSurfaceView(Rect{}) {}

VideoSurfaceView::VideoSurfaceView(const Rect& frame) : View(frame) {
    thread_.bindToCurrent();
}

VideoSurfaceView::~VideoSurfaceView() = default;

platform::RunLoop& VideoSurfaceView::loop() {
    return mainLoop();
}

bool VideoSurfaceView::acceptable(const uint8_t* data, size_t length, int width, int height) {
    if (!data || width <= 0 || height <= 0 || width > gfx::Image::kMaxSide ||
        height > gfx::Image::kMaxSide)
        return false;
    return length >= size_t(width) * size_t(height) * 3;
}

void VideoSurfaceView::submitFrame(const uint8_t* rgb24BottomUp, size_t length, int width,
                                   int height) {
    if (!acceptable(rgb24BottomUp, length, width, height)) {
        if (dropped_.fetch_add(1) == 0)
            RC_LOGW("VideoSurfaceView::submitFrame dropped a frame of %zu bytes for %dx%d", length,
                    width, height);
        return;
    }
    const size_t bytes = size_t(width) * size_t(height) * 3;
    const int64_t now = loop().clock().nowMs();
    bool post = false;
    {
        platform::MutexLock lock(pendingMutex_);
        // The slot keeps its allocation: a steady stream copies, never allocates.
        pendingBytes_.resize(bytes);
        std::memcpy(pendingBytes_.data(), rgb24BottomUp, bytes);
        pendingWidth_ = width;
        pendingHeight_ = height;
        pendingHandedOverMs_ = now;
        hasPending_ = true;
        if (!showPosted_) showPosted_ = post = true;
    }
    if (!post) return;
    std::weak_ptr<View> weak = weak_from_this();
    postFrameTask([weak] {
        if (auto view = std::static_pointer_cast<VideoSurfaceView>(weak.lock()))
            view->takePending();
    });
}

void VideoSurfaceView::takePending() {
    RC_CHECK_THREAD(thread_);
    {
        platform::MutexLock lock(pendingMutex_);
        showPosted_ = false;
        if (!hasPending_) return;
        hasPending_ = false;
        // The shown frame's buffer becomes the next pending one.
        std::swap(frame_, pendingBytes_);
        frameWidth_ = pendingWidth_;
        frameHeight_ = pendingHeight_;
        handedOverMs_ = pendingHandedOverMs_;
    }
    frameChanged();
}

void VideoSurfaceView::showFrame(const uint8_t* rgb24BottomUp, size_t length, int width, int height,
                                 std::optional<int64_t> handedOverMs) {
    RC_CHECK_THREAD(thread_);
    if (!acceptable(rgb24BottomUp, length, width, height)) {
        if (dropped_.fetch_add(1) == 0)
            RC_LOGW("VideoSurfaceView::showFrame dropped a frame of %zu bytes for %dx%d", length,
                    width, height);
        return;
    }
    const size_t bytes = size_t(width) * size_t(height) * 3;
    frame_.resize(bytes);
    std::memcpy(frame_.data(), rgb24BottomUp, bytes);
    frameWidth_ = width;
    frameHeight_ = height;
    handedOverMs_ = handedOverMs ? *handedOverMs : loop().clock().nowMs();
    frameChanged();
}

void VideoSurfaceView::showFrame(std::vector<uint8_t>& bytes, int width, int height,
                                 std::optional<int64_t> handedOverMs) {
    RC_CHECK_THREAD(thread_);
    if (!acceptable(bytes.data(), bytes.size(), width, height)) {
        if (dropped_.fetch_add(1) == 0)
            RC_LOGW("VideoSurfaceView::showFrame dropped a frame of %zu bytes for %dx%d",
                    bytes.size(), width, height);
        return;
    }
    std::swap(frame_, bytes);
    frameWidth_ = width;
    frameHeight_ = height;
    handedOverMs_ = handedOverMs ? *handedOverMs : loop().clock().nowMs();
    frameChanged();
}

void VideoSurfaceView::clearFrame() {
    RC_CHECK_THREAD(thread_);
    if (!hasFrame()) return;
    frame_.clear();
    frameWidth_ = frameHeight_ = 0;
    converted_.reset();
    convertedBoxes_.clear();
    ++sequence_;
    markDirty();
}

void VideoSurfaceView::frameChanged() {
    ++sequence_;
    if (VideoSink* sink = videoSink(window())) {
        if (uncoveredWindowRect()) {
            auto self = std::static_pointer_cast<VideoSurfaceView>(shared_from_this());
            if (sink->videoFrameChanged(self)) return;
        }
    }
    markDirty();
}

std::vector<const View*> VideoSurfaceView::roundedClipsAround() const {
    std::vector<const View*> out;
    const Window* w = window();
    const Rect rect = convertRectToView(bounds(), nullptr);
    for (View* v = superview().get(); v && v != w; v = v->superview().get())
        if (v->clipsToBounds() && v->cornerRadius() > 0 &&
            !insideRounded(v->bounds(), v->cornerRadius(), convertRectToView(bounds(), v)) &&
            v->convertRectToView(v->bounds(), nullptr).intersects(rect))
            out.insert(out.begin(), v);
    return out;
}

bool VideoSurfaceView::hasRoundedEdge() const {
    return !windowCornerRects().empty() || !roundedClipsAround().empty();
}

std::vector<Rect> VideoSurfaceView::windowCornerRects() const {
    const Window* w = window();
    const Rect b = bounds();
    // As drawn: the radius at most half a side.
    const double r = std::min({cornerRadius(), b.width() / 2, b.height() / 2});
    if (!w || !clipsToBounds() || r <= 0) return {};
    const Rect rect = convertRectToView(b, nullptr);
    // Scaled with the surface (scale and translation only, see above).
    const double rx = r * rect.width() / b.width(), ry = r * rect.height() / b.height();
    return {{rect.minX(), rect.minY(), rx, ry},
            {rect.maxX() - rx, rect.minY(), rx, ry},
            {rect.minX(), rect.maxY() - ry, rx, ry},
            {rect.maxX() - rx, rect.maxY() - ry, rx, ry}};
}

VideoSurfaceView::EdgeCoverage VideoSurfaceView::windowEdgeCoverage() const {
    RC_CHECK_THREAD(thread_);
    EdgeCoverage edge;
    if (!window()) return edge;
    const Rect rect = convertRectToView(bounds(), nullptr);
    edge.x0 = int(std::floor(rect.minX()));
    edge.y0 = int(std::floor(rect.minY()));
    edge.x1 = int(std::ceil(rect.maxX()));
    edge.y1 = int(std::ceil(rect.maxY()));
    if (edge.x1 <= edge.x0 || edge.y1 <= edge.y0) return edge;
    // Deep enough for the rounded corners (its own and those of the clipping
    // views around it that cut into it) and a pixel of smoothing either side.
    const std::vector<Rect> corners = windowCornerRects();
    double cornerDepth = corners.empty() ? 0 : corners[0].height();
    const std::vector<const View*> rounded = roundedClipsAround();
    for (const View* v : rounded) {
        const Rect b = v->bounds();
        const double r = std::min({v->cornerRadius(), b.width() / 2, b.height() / 2});
        cornerDepth = std::max(cornerDepth, r * v->convertRectToView(b, nullptr).height() /
                                                std::max(b.height(), 1e-9));
    }
    const int band = 2;
    const int ky = std::min(edge.y1 - edge.y0, band + int(std::ceil(cornerDepth)));
    const int kx = std::min(edge.x1 - edge.x0, band);
    struct Box {
        int x0, y0, x1, y1;
    };
    const Box boxes[] = {
        {edge.x0, edge.y0, edge.x1, edge.y0 + ky},
        {edge.x0, std::max(edge.y0 + ky, edge.y1 - ky), edge.x1, edge.y1},
        {edge.x0, edge.y0 + ky, edge.x0 + kx, edge.y1 - ky},
        {std::max(edge.x0 + kx, edge.x1 - kx), edge.y0 + ky, edge.x1, edge.y1 - ky}};
    for (const Box& box : boxes) {
        const int w = box.x1 - box.x0, h = box.y1 - box.y0;
        if (w <= 0 || h <= 0) continue;
        auto picture = gfx::Image::create(w, h);
        if (!picture) continue;
        {
            // As the surface is drawn: the clip (smoothed) and, inside it, the
            // picture's sharp rectangle.
            gfx::CairoContext ctx(picture);
            cairo_t* cr = ctx.cairo();
            // The clips of the views around it first, as the window draws them.
            for (const View* v : rounded) {
                cairo_identity_matrix(cr);
                ctx.translate(-box.x0, -box.y0);
                ctx.concat(v->transformToWindow());
                ctx.beginPath();
                ctx.addRoundedRect(v->bounds(), v->cornerRadius());
                ctx.clip();
            }
            cairo_identity_matrix(cr);
            ctx.translate(-box.x0, -box.y0);
            ctx.concat(transformToWindow());
            if (clipsToBounds()) {
                ctx.beginPath();
                ctx.addRoundedRect(bounds(), cornerRadius());
                ctx.clip();
            }
            // The picture's own clip, as drawing a picture sets it.
            const Rect b = bounds();
            cairo_new_path(cr);
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
            cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
            cairo_clip(cr);
            cairo_set_source_rgba(cr, 1, 1, 1, 1);
            cairo_paint(cr);
        }
        cairo_surface_t* s = picture->surface();
        cairo_surface_flush(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
            for (int x = 0; x < w; ++x) {
                const auto cover = uint8_t(row[x] >> 24);
                if (cover < 255) edge.pixels.push_back({box.x0 + x, box.y0 + y, cover});
            }
        }
    }
    std::sort(edge.pixels.begin(), edge.pixels.end(), [](const EdgePixel& a, const EdgePixel& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    return edge;
}

namespace {
// Main thread only: how many host renders of a kept frame are under way.
int hostRenders = 0;
}  // namespace

VideoSurfaceView::HostRenderScope::HostRenderScope() {
    RC_CHECK_MAIN_THREAD();
    ++hostRenders;
}

VideoSurfaceView::HostRenderScope::~HostRenderScope() {
    --hostRenders;
}

void VideoSurfaceView::setShownByHost(bool on) {
    RC_CHECK_THREAD(thread_);
    if (shownByHost_ == on) return;
    shownByHost_ = on;
    if (!on) markDirty();
}

std::optional<Rect> VideoSurfaceView::uncoveredWindowRect() const {
    RC_CHECK_THREAD(thread_);
    const Window* w = window();
    if (!w || !hasFrame()) return std::nullopt;
    // Anything moving may sweep over the surface between two frames.
    if (Animator::hasLiveAnimations()) return std::nullopt;
    // Asked for every frame and every present: the answer holds until
    // something in the window changes.
    if (uncovered_.window != w || uncovered_.marks != Window::marks()) {
        uncovered_.window = w;
        uncovered_.marks = Window::marks();
        uncovered_.rect = findUncoveredWindowRect(*w);
    }
    return uncovered_.rect;
}

std::optional<Rect> VideoSurfaceView::findUncoveredWindowRect(const Window& window) const {
    const Window* w = &window;
    for (const ViewPtr& s : subviews())
        if (!s->isHidden()) return std::nullopt;
    const Rect rect = convertRectToView(bounds(), nullptr);
    if (rect.isEmpty()) return std::nullopt;
    // The chain up to the window: shown, opaque, scaled and moved only,
    // not clipped, and nothing drawn after it on top.
    const View* child = this;
    for (const View* v = this; v && v != w;) {
        if (v->isHidden() || v->alpha() < 1 || !scalesAndMovesOnly(v->transform()))
            return std::nullopt;
        // A rounded clip that cuts the corners off the frame is the edge's
        // to blend, as the surface's own (windowEdgeCoverage).
        if (v != this && v->clipsToBounds() &&
            !contains(v->convertRectToView(v->bounds(), nullptr), rect))
            return std::nullopt;
        ViewPtr parent = v->superview();
        if (!parent) return std::nullopt;
        child = v;
        bool after = false;
        for (const ViewPtr& sibling : parent->subviews()) {
            if (sibling.get() == child) {
                after = true;
                continue;
            }
            if (!after || sibling->isHidden() || sibling->alpha() <= 0) continue;
            if (windowExtent(*sibling).intersects(rect)) return std::nullopt;
        }
        v = parent.get();
    }
    // Its own rounded corners are left to the window (windowCornerRects); a
    // border is drawn over the frame.
    if (borderWidth() > 0) return std::nullopt;
    if (!contains(w->bounds(), rect)) return std::nullopt;
    return rect;
}

void VideoSurfaceView::setVideoSink(const Window* window, VideoSink* sink) {
    auto& list = sinks();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->window == window) {
            list.erase(it);
            break;
        }
    if (window && sink) list.push_back({window, sink});
}

VideoSink* VideoSurfaceView::videoSink(const Window* window) {
    if (!window) return nullptr;
    for (const SinkEntry& e : sinks())
        if (e.window == window) return e.sink;
    return nullptr;
}

std::vector<VideoSurfaceView::PixelBox> VideoSurfaceView::neededBoxes(
    const gfx::Context& ctx) const {
    const PixelBox all{0, 0, frameWidth_, frameHeight_};
    const Rect b = bounds();
    std::optional<std::vector<Rect>> clip = ctx.clipRects();
    if (!clip || b.isEmpty()) return {all};
    // A bilinear sample reads the pixels either side of its point: a margin
    // of two covers that and the rounding.
    constexpr int kMargin = 2;
    const double sx = frameWidth_ / b.width(), sy = frameHeight_ / b.height();
    std::vector<PixelBox> boxes;
    for (const Rect& r : *clip) {
        const Rect in = r.intersection(b);
        if (in.isEmpty()) continue;
        PixelBox p{int(std::floor((in.minX() - b.minX()) * sx)) - kMargin,
                   int(std::floor((in.minY() - b.minY()) * sy)) - kMargin,
                   int(std::ceil((in.maxX() - b.minX()) * sx)) + kMargin,
                   int(std::ceil((in.maxY() - b.minY()) * sy)) + kMargin};
        p = {std::max(p.x0, 0), std::max(p.y0, 0), std::min(p.x1, frameWidth_),
             std::min(p.y1, frameHeight_)};
        if (p.x1 > p.x0 && p.y1 > p.y0) boxes.push_back(p);
    }
    return boxes;
}

void VideoSurfaceView::drawContent(gfx::Context& ctx) {
    View::drawContent(ctx);
    if (!hasFrame()) return;
    // The host draws the frame over what the window keeps.
    if (shownByHost_ && hostRenders > 0) return;
    const std::vector<PixelBox> needed = neededBoxes(ctx);
    if (needed.empty()) return;  // nothing of it is under the clip
    // The picture of the last frame takes the next one when nothing else
    // holds it (a render may keep what it drew).
    if (!converted_ || converted_.use_count() > 1 || converted_->pixelWidth() != frameWidth_ ||
        converted_->pixelHeight() != frameHeight_) {
        converted_ = gfx::Image::create(frameWidth_, frameHeight_);
        convertedBoxes_.clear();
    }
    if (convertedSequence_ != sequence_) {
        convertedBoxes_.clear();
        convertedSequence_ = sequence_;
    }
    // Beyond a few boxes the whole frame is converted once.
    constexpr size_t kMaxBoxes = 16;
    bool converted = false;
    for (const PixelBox& p : needed) {
        bool held = false;
        for (const PixelBox& c : convertedBoxes_) held = held || c.contains(p);
        if (held) continue;
        PixelBox box = p;
        if (convertedBoxes_.size() >= kMaxBoxes) {
            box = {0, 0, frameWidth_, frameHeight_};
            convertedBoxes_.clear();
        }
        if (!converted_->assignRGB24(frame_.data(), frame_.size(), frameWidth_, frameHeight_, true,
                                     box.x0, box.y0, box.x1, box.y1))
            return;
        convertedBoxes_.push_back(box);
        convertedPixels_ += uint64_t(box.x1 - box.x0) * uint64_t(box.y1 - box.y0);
        converted = true;
    }
    if (converted) ++conversions_;
    ctx.drawImage(*converted_, bounds());
}

void VideoSurfaceView::describe(std::string& out) const {
    if (hasFrame())
        out += " video=" + std::to_string(frameWidth_) + "x" + std::to_string(frameHeight_);
}

}  // namespace ui
