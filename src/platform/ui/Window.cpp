#include "platform/ui/Window.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/foundation/Log.h"
#include "platform/gfx/CairoContext.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WindowRects.h"

namespace ui {

// One finger's sequence: its hit view, the recognisers of its chain, and
// whether the view's touchesBegan is held back or was cancelled.
class Window::Sequence : public GestureArena {
  public:
    TouchPtr touch;
    ViewPtr view;
    std::vector<GestureRecognizerPtr> recognizers;
    Event event;
    bool viewBegan = false;
    bool viewCancelled = false;
    bool heldBegan = false;
    bool delivering = false;

    bool claim(GestureRecognizer& g) override {
        for (const auto& other : recognizers)
            if (other.get() != &g && other->isActive() && !g.canRunAlongside(*other)) return false;
        for (const auto& other : recognizers)
            if (other.get() != &g && other->state() == GestureRecognizerState::Possible &&
                !g.canRunAlongside(*other))
                other->forceFail();
        if (g.cancelsTouchesInView()) cancelView();
        return true;
    }

    void stateChanged(GestureRecognizer&) override {
        if (!delivering) flush();
    }

    void cancelView() {
        if (viewCancelled) return;
        viewCancelled = true;
        heldBegan = false;
        if (viewBegan && view) view->touchesCancelled({touch}, &event);
    }

    bool delaying() const {
        return std::any_of(recognizers.begin(), recognizers.end(), [](const auto& g) {
            return g->isEnabled() && g->delaysTouchesBegan() &&
                   g->state() == GestureRecognizerState::Possible;
        });
    }

    // Gives the view its held touchesBegan once nothing delays it.
    void flush() {
        if (!heldBegan || viewCancelled || delaying() || !view) return;
        heldBegan = false;
        viewBegan = true;
        view->touchesBegan({touch}, &event);
    }

    void eachRecognizer(const std::function<void(GestureRecognizer&)>& fn) {
        delivering = true;
        auto copy = recognizers;
        for (const auto& g : copy)
            if (g->wantsTouches()) fn(*g);
        delivering = false;
        flush();
    }

    void finish() {
        for (const auto& g : recognizers) g->endSequence();
    }
};

Window::Window() : Window(Screen::bounds()) {}

Window::Window(const Rect& frame) : View(frame) {
    isWindow_ = true;
    dirty_ = {bounds()};
}

Window::~Window() {
    if (sequence_) sequence_->finish();
    // From here on it is no window to its views: what they mark as they go
    // must not reach its fields, which go first.
    isWindow_ = false;
}

void Window::didAddSubview(View* subview) {
    // The keys stay over an alert (its text field takes them).
    if (keyboard_ && subview == keyboard_->hostView().get()) return;
    AlertView::keepOnTop(*this);
}

void Window::makeKeyAndVisible() {
    keyWindow_ = true;
    setHidden(false);
}

bool Window::needsRender() const {
    return !dirty_.empty() || Animator::needsFrame(*this);
}

namespace {

// Rectangles that overlap or share an edge.
bool touching(const Rect& a, const Rect& b) {
    return a.inset(-0.5, -0.5).intersects(b);
}

double area(const Rect& r) {
    return r.width() * r.height();
}

// r less the rectangle inner (inside it), in up to four rectangles.
std::vector<Rect> rectMinus(const Rect& r, const Rect& inner) {
    std::vector<Rect> out;
    auto add = [&](double x0, double y0, double x1, double y1) {
        if (x1 > x0 && y1 > y0) out.push_back({x0, y0, x1 - x0, y1 - y0});
    };
    add(r.minX(), r.minY(), r.maxX(), inner.minY());
    add(r.minX(), inner.maxY(), r.maxX(), r.maxY());
    add(r.minX(), inner.minY(), inner.minX(), inner.maxY());
    add(inner.maxX(), inner.minY(), r.maxX(), inner.maxY());
    return out;
}

}  // namespace

void Window::markDirtyRect(const Rect& r) {
    noteMark(r);
    addDirtyRect(r);
}

void Window::noteMark(const Rect& r) {
    ++marks_;
    if (backdrop_.raw) backdropMarked(nullptr, r);
}

void Window::addDirtyRect(const Rect& r) {
    if (fullyDirty_) return;
    const Rect b = bounds();
    const Rect p = windowrects::markedPixels(r, b);
    if (p.isEmpty()) return;
    if (p == b) {
        fullyDirty_ = true;
        dirty_ = {b};
        return;
    }
    addDirtyPixels(p, true);
}

void Window::addDirtyPixels(Rect p, bool split) {
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < dirty_.size(); ++i) {
            const Rect q = dirty_[i];
            if (!touching(q, p)) continue;
            const Rect both = p.intersection(q);
            if (both == p) return;  // marked already
            // Two rectangles become their union when it adds little to what
            // they cover. A union that adds much (a list's rows beside the
            // corner of a playing picture) would draw what changed in
            // neither: the new one keeps only what the other leaves out.
            // The rectangles stay apart from one another, so a union that
            // would reach into a third is not taken either.
            const Rect u = p.unionWith(q);
            const double covered = area(p) + area(q) - area(both);
            auto reachesAnother = [&] {
                for (size_t j = 0; j < dirty_.size(); ++j)
                    if (j != i && !u.intersection(dirty_[j]).isEmpty()) return true;
                return false;
            };
            if (!split || (area(u) - covered <= covered * kMergeSlack && !reachesAnother())) {
                p = u;
                dirty_.erase(dirty_.begin() + long(i));
                merged = true;
                break;
            }
            if (!both.isEmpty()) {
                for (const Rect& piece : rectMinus(p, both)) addDirtyPixels(piece, true);
                return;
            }
        }
    }
    dirty_.push_back(p);
    while (dirty_.size() > kMaxDirtyRects) {
        // Merge the pair whose union adds the least area.
        size_t bi = 0, bj = 1;
        double best = -1;
        for (size_t i = 0; i < dirty_.size(); ++i)
            for (size_t j = i + 1; j < dirty_.size(); ++j) {
                double extra =
                    area(dirty_[i].unionWith(dirty_[j])) - area(dirty_[i]) - area(dirty_[j]);
                if (best < 0 || extra < best) best = extra, bi = i, bj = j;
            }
        Rect u = dirty_[bi].unionWith(dirty_[bj]);
        dirty_.erase(dirty_.begin() + long(bj));
        dirty_.erase(dirty_.begin() + long(bi));
        // Merged whole, so that the count comes down.
        noteMark(u);
        addDirtyPixels(u, false);
    }
}

void Window::markDirtyView(const View& v) {
    ++marks_;
    if (fullyDirty_ && !backdrop_.raw) return;
    if (&v == this) {
        markDirtyRect(bounds());
        return;
    }
    Rect r = v.convertRectToView(v.visualExtent(), nullptr);
    // Nothing of it shows outside a clipping ancestor (a row moved from the
    // top of a list to its foot is redrawn inside the list only). While
    // animations run, they mark where views are drawn themselves (and no
    // backdrop is kept). On the way up: the innermost view around it that
    // keeps a backdrop (a scroll view or a spinner, below "scroller").
    const View* scroller = v.keepsBackdrop() ? &v : nullptr;
    if (!Animator::hasLiveAnimations())
        for (const View* a = v.superview().get(); a && a != this; a = a->superview().get()) {
            if (!scroller && a->keepsBackdrop()) scroller = a;
            if (a->clipsToBounds()) r = r.intersection(a->convertRectToView(a->bounds(), nullptr));
        }
    if (r.isEmpty()) return;
    if (backdrop_.raw) backdropMarked(&v, r);
    if (fullyDirty_) return;
    if (scroller) noteScrollerMarked(*scroller);
    addDirtyRect(r);
}

std::vector<Rect> Window::takeDirty() {
    std::vector<Rect> out;
    out.swap(dirty_);
    fullyDirty_ = false;
    return out;
}

void Window::runPasses() {
    layoutIfNeeded();
    displayIfNeeded();
}

void Window::collectAnimatedRegions() {
    Animator::collectDirtyRegions(*this, [this](const Rect& r) { markDirtyRect(r); });
}

gfx::ImagePtr Window::renderImage() {
    runPasses();
    collectAnimatedRegions();
    gfx::ImagePtr image = pictureImage();
    takeDirty();
    return image;
}

gfx::ImagePtr Window::pictureImage() {
    runPasses();
    auto image = gfx::Image::create(int(bounds().width()), int(bounds().height()));
    {
        gfx::CairoContext ctx(image);
        ctx.setFillColor(Color::blackColor());
        ctx.fillRect(bounds());
        ctx.concat(transformToSuperview().inverted());
        render(ctx);
        drawStatusBar(ctx, *image);
    }
    return image;
}

namespace {

using windowrects::axisAlignedWindowRect;
using windowrects::holds;

// Whether a clip to the rounded rectangle (convex) holds r, of whole
// pixels: its straight edges hold the pixels inside them whole, its arcs,
// antialiased and drawn as chords, only those a pixel short of them.
bool roundedRectHolds(const Rect& outer, double radius, const Rect& r) {
    if (!holds(outer, r)) return false;
    if (radius <= 0) return true;
    const Rect core = outer.inset(radius, radius);
    const double reach = std::max(0.0, radius - 1);
    for (const Point p : {Point{r.minX(), r.minY()}, Point{r.maxX(), r.minY()},
                          Point{r.minX(), r.maxY()}, Point{r.maxX(), r.maxY()}}) {
        const double dx = p.x - std::clamp(p.x, core.minX(), std::max(core.minX(), core.maxX()));
        const double dy = p.y - std::clamp(p.y, core.minY(), std::max(core.minY(), core.maxY()));
        // Beside the core the edge is straight; in a corner's square, the arc.
        if (dx != 0 && dy != 0 && dx * dx + dy * dy > reach * reach) return false;
    }
    return true;
}

// The last view in drawing order under v whose opaque fill (square corners,
// scaled and moved only) holds r, with every ancestor between opaque and
// holding r where it clips: what is drawn before it in r does not show.
// hides: whether anything met r before it (otherwise there is nothing to
// leave out); seen: whether anything has met r so far.
void findOccluder(const View& v, const Rect& r, const View*& found, bool& hides, bool& seen) {
    for (const ViewPtr& s : v.subviews()) {
        if (s->isHidden() || s->alpha() <= 0) continue;
        const std::optional<Rect> at = axisAlignedWindowRect(*s);
        if (s->alpha() < 1) {
            seen = seen || !at || at->intersects(r);
            continue;
        }
        const auto& bg = s->backgroundColor();
        if (at && bg && bg->a >= 1 && s->cornerRadius() <= 0 && holds(*at, r)) {
            found = s.get();
            hides = seen;
        }
        seen = seen || !at || at->intersects(r);
        if (s->clipsToBounds() && (!at || !roundedRectHolds(*at, s->cornerRadius(), r))) continue;
        findOccluder(*s, r, found, hides, seen);
    }
}

}  // namespace

const View* Window::occluderOf(const Rect& r) const {
    if (isHidden() || alpha() < 1 || Animator::hasLiveAnimations()) return nullptr;
    const View* found = nullptr;
    bool hides = false, seen = false;
    findOccluder(*this, r, found, hides, seen);
    return hides ? found : nullptr;
}

std::vector<Rect> Window::renderDirty(const std::shared_ptr<gfx::Image>& frame) {
    runPasses();
    collectAnimatedRegions();
    if (!frame) return {};
    if (frame->pixelWidth() != int(bounds().width()) ||
        frame->pixelHeight() != int(bounds().height()))
        setNeedsRender();
    const Rect strip = statusBarFrame();
    bool stripTouched = false;
    if (!strip.isEmpty()) {
        // The strip's ink follows the whole strip: redraw all of it when any
        // of it changes, or when the time does.
        stripTouched = fullyDirty_ || statusBarTimeText() != shownStatusTime_;
        for (const Rect& r : dirty_) stripTouched |= r.intersects(strip);
        if (stripTouched) markDirtyRect(strip);
    }
    std::vector<Rect> rects = takeDirty();
    if (rects.empty()) return rects;
    gfx::CairoContext ctx(frame);
    auto pass = [&](const std::vector<Rect>& clip) {
        ctx.save();
        ctx.beginPath();
        for (const Rect& r : clip) ctx.addRect(r);
        ctx.clip();
        ctx.setFillColor(Color::blackColor());
        ctx.fillRect(bounds());
        ctx.concat(transformToSuperview().inverted());
        render(ctx);
        ctx.restore();
    };
    // Where an opaque view hides a dirty rectangle but for the margin that
    // rectangle has for antialiased edges (a list scrolled over the screen),
    // the whole pixels it covers are drawn from it up, on their own: what
    // lies under it would not show. The strips around them are drawn each on
    // its own (together, the box of their clip would be the rectangle's and
    // take in all that lies under it again), the other rectangles together.
    // Inside a scroll view whose backdrop is kept (WindowBackdrop.cpp), what
    // lies under it is copied from that instead, unless an opaque view from
    // the scroll view up hides it all anyway.
    std::vector<Rect> whole;
    constexpr double kMargin = 2;  // markDirtyRect's: rounding and one pixel
    std::vector<const View*> occluders;
    occluders.reserve(rects.size());
    for (const Rect& r : rects)
        occluders.push_back(r.width() > 2 * kMargin && r.height() > 2 * kMargin
                                ? occluderOf(r.inset(kMargin, kMargin))
                                : nullptr);
    prepareBackdrop(rects, occluders);
    for (size_t i = 0; i < rects.size(); ++i) {
        const Rect& r = rects[i];
        const View* occluder = occluders[i];
        if (backdropServes(r, occluder)) {
            drawOverBackdrop(ctx, r);
            continue;
        }
        std::optional<Rect> at = occluder ? axisAlignedWindowRect(*occluder) : std::nullopt;
        if (!at) {
            whole.push_back(r);
            continue;
        }
        const double x0 = std::ceil(at->minX()), y0 = std::ceil(at->minY());
        const Rect inner =
            r.intersection({x0, y0, std::floor(at->maxX()) - x0, std::floor(at->maxY()) - y0});
        if (inner.isEmpty()) {
            whole.push_back(r);
            continue;
        }
        ctx.save();
        ctx.beginPath();
        ctx.addRect(inner);
        ctx.clip();
        ctx.concat(transformToSuperview().inverted());
        View::setRenderOccluder(occluder);
        render(ctx);
        View::setRenderOccluder(nullptr);
        ctx.restore();
        for (const Rect& edge : rectMinus(r, inner)) pass({edge});
    }
    if (!whole.empty()) pass(whole);
    // Outside the clip its text, arcs and the look at the page under it
    // would show nothing.
    if (stripTouched) {
        ctx.beginPath();
        for (const Rect& r : rects) ctx.addRect(r);
        ctx.clip();
        ctx.concat(transformToSuperview().inverted());
        drawStatusBar(ctx, *frame);
    }
    return rects;
}

bool Window::renderPng(const std::string& path) {
    return renderImage()->writePng(path);
}

// --- status bar ---

namespace {
constexpr int64_t kMinuteMs = 60000;
int64_t wallMinute(int64_t wallMs) {
    return wallMs >= 0 ? wallMs / kMinuteMs : -((-wallMs + kMinuteMs - 1) / kMinuteMs);
}
}  // namespace

const std::string& Window::statusBarTimeText() const {
    // Every render asks; the local time (which may read the zone again) is
    // needed only when the minute turns.
    const int64_t minute = wallMinute(mainLoop().clock().wallMs());
    if (minute == statusTimeMinute_) return statusTimeText_;
    time_t seconds = time_t(minute * (kMinuteMs / 1000));
    struct tm local {};
    localtime_r(&seconds, &local);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d:%02d", local.tm_hour, local.tm_min);
    statusTimeText_ = buf;
    statusTimeMinute_ = minute;
    // The battery's figure moves slowly: read with the minute.
    statusBattery_ = Application::shared().readBatteryNow();
    return statusTimeText_;
}

Rect Window::statusBarFrame() const {
    if (!keyWindow_ || Application::shared().isStatusBarHidden()) return {};
    return {0, 0, bounds().width(), kStatusBarHeight};
}

Rect Window::rootViewFrame() const {
    Rect strip = statusBarFrame();
    if (strip.isEmpty() || Device::isSystem7OrLater()) return bounds();
    return {0, strip.height(), bounds().width(), bounds().height() - strip.height()};
}

void Window::statusBarChanged() {
    markDirtyRect({0, 0, bounds().width(), kStatusBarHeight});
    // What the strip shows is read again (the battery with the time).
    statusTimeMinute_ = std::numeric_limits<int64_t>::min();
    if (root_ && root_->isViewLoaded()) root_->view()->setFrame(rootViewFrame());
    // Bars at the top move below (or back up over) the strip.
    for (const ViewPtr& v : subviews()) v->setNeedsLayout();
}

int64_t Window::statusBarNextChangeWallMs() const {
    return (wallMinute(mainLoop().clock().wallMs()) + 1) * kMinuteMs;
}

bool Window::darkUnderStatusBar(const gfx::Image& drawn) const {
    const Rect strip = statusBarFrame();
    cairo_surface_t* s = drawn.surface();
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    double sum = 0;
    int n = 0;
    const int x1 = std::min(drawn.pixelWidth(), int(strip.maxX()));
    const int y1 = std::min(drawn.pixelHeight(), int(strip.maxY()));
    constexpr int kStride = 4;  // every fourth pixel is enough to judge
    for (int y = int(strip.minY()); y < y1; y += kStride)
        for (int x = int(strip.minX()); x < x1; x += kStride) {
            const uint32_t px = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            sum += 0.3 * ((px >> 16) & 0xff) + 0.59 * ((px >> 8) & 0xff) + 0.11 * (px & 0xff);
            ++n;
        }
    return n > 0 && sum / n < 128;
}

void Window::drawStatusBar(gfx::Context& ctx, const gfx::Image& drawn) {
    const Rect strip = statusBarFrame();
    if (strip.isEmpty()) return;
    shownStatusTime_ = statusBarTimeText();
    const bool system7 = Device::isSystem7OrLater();
    // System 7 lays the strip over the page: light text for the light style,
    // and over a dark page (the screens' dark bars would ask for it), dark
    // text otherwise. Older systems draw an opaque black bar.
    Color ink = Color::blackColor();
    if (!system7 || Application::shared().statusBarStyle() != StatusBarStyle::Default ||
        darkUnderStatusBar(drawn))
        ink = Color::whiteColor();
    ctx.save();
    if (!system7) {
        ctx.setFillColor(Color::blackColor());
        ctx.fillRect(strip);
    }
    const Font font = Font::boldSystemFont(12);
    const double textY = strip.y() + (strip.height() - font.lineHeight()) / 2;
    ctx.setFillColor(ink);
    ctx.setStrokeColor(ink);
    // The network at the left, as the reachability watch last saw it.
    const double mid = strip.y() + strip.height() / 2;
    switch (Application::shared().statusBarNetwork()) {
        case StatusBarNetwork::Wireless: {
            // The wireless fan: three arcs over a dot.
            ctx.setLineWidth(1.5);
            const Point fan{14, strip.y() + 15};
            for (int i = 1; i <= 3; ++i) {
                const double r = 3.0 * i;
                ctx.beginPath();
                ctx.moveTo(fan.x - r * 0.7071, fan.y - r * 0.7071);
                ctx.addArcToPoint(fan.x, fan.y - r * 1.4142, fan.x + r * 0.7071, fan.y - r * 0.7071,
                                  r);
                ctx.strokePath();
            }
            ctx.fillRect({fan.x - 1, fan.y - 2, 2, 2});
            break;
        }
        case StatusBarNetwork::Wired: {
            // A cable's plug: its body, the latch and the cable.
            ctx.setLineWidth(1);
            ctx.beginPath();
            ctx.addRect({6.5, mid - 4.5, 12, 8});
            ctx.strokePath();
            ctx.fillRect({9, mid + 3.5, 7, 2});
            for (int i = 0; i < 4; ++i) ctx.fillRect({8.5 + i * 2.5, mid - 3, 1.2, 3});
            ctx.fillRect({11.5, mid - 8, 2, 3.5});
            break;
        }
        case StatusBarNetwork::Cellular:
            // Signal bars, rising.
            for (int i = 0; i < 4; ++i) {
                const double h = 3.0 + i * 2.5;
                ctx.fillRect({6.0 + i * 4, mid + 5 - h, 3, h});
            }
            break;
        case StatusBarNetwork::None:
            break;
    }
    ctx.drawText(shownStatusTime_, font, {strip.midX() - 40, textY, 80, strip.height()},
                 TextAlignment::Center, LineBreakMode::Clip, 1);
    // The battery only where the system reports one: its figure and a cell
    // filled as far.
    if (statusBattery_) {
        const int percent = std::clamp(statusBattery_->percent, 0, 100);
        const double right = strip.maxX() - 6;
        const Rect cell{right - 25, strip.y() + 6, 22, 9};
        ctx.setLineWidth(1);
        ctx.beginPath();
        ctx.addRect(cell.inset(0.5, 0.5));
        ctx.strokePath();
        const Rect inner = cell.inset(2, 2);
        ctx.fillRect({inner.x(), inner.y(), inner.width() * percent / 100.0, inner.height()});
        ctx.fillRect({cell.maxX(), cell.y() + 3, 2, 3});
        ctx.drawText(std::to_string(percent) + "%", font, {right - 90, textY, 62, strip.height()},
                     TextAlignment::Right, LineBreakMode::Clip, 1);
    }
    ctx.restore();
}

ViewPtr Window::touchedView() const {
    return sequence_ ? sequence_->view : nullptr;
}

bool Window::touchedViewHasBegan() const {
    return sequence_ && sequence_->viewBegan && !sequence_->viewCancelled;
}

void Window::sendTouch(TouchPhase phase, Point location) {
    if (phase == TouchPhase::Began || !currentTouch_) {
        if (phase != TouchPhase::Began) return;
        currentTouch_ = std::make_shared<Touch>();
        currentTouch_->previousWindowLocation = location;
    } else {
        currentTouch_->previousWindowLocation = currentTouch_->windowLocation;
    }
    currentTouch_->phase = phase;
    currentTouch_->windowLocation = location;
    currentTouch_->timestamp = nowSeconds();
    Event e;
    e.touches = {currentTouch_};
    e.timestamp = currentTouch_->timestamp;
    TouchPtr keep = currentTouch_;
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) currentTouch_.reset();
    sendEvent(e);
}

void Window::sendEvent(const Event& event) {
    if (event.touches.empty()) return;
    TouchPtr touch = event.touches.front();
    ViewPtr self = shared_from_this();
    if (touch->phase == TouchPhase::Began) {
        if (sequence_) {
            RC_LOGW("Window::sendEvent: a second finger is not tracked");
            return;
        }
        ViewPtr hit = hitTest(touch->windowLocation, &event);
        touch->view = hit;
        touch->window = std::static_pointer_cast<Window>(self);
        auto seq = std::make_unique<Sequence>();
        seq->touch = touch;
        seq->view = hit;
        seq->event = event;
        for (View* v = hit.get(); v; v = v->superview().get()) {
            for (const auto& g : v->gestureRecognizers()) {
                if (!g->isEnabled()) continue;
                auto d = g->delegate();
                if (d && !d->gestureRecognizer(*g, *touch)) continue;
                seq->recognizers.push_back(g);
            }
        }
        sequence_ = std::move(seq);
        Sequence& s = *sequence_;
        for (const auto& g : s.recognizers) g->beginSequence(&s);
        s.eachRecognizer([&](GestureRecognizer& g) { g.deliverBegan({touch}, &event); });
        if (!s.viewCancelled && s.view) {
            if (s.delaying()) {
                s.heldBegan = true;
            } else if (!s.viewBegan) {
                s.viewBegan = true;
                s.view->touchesBegan({touch}, &event);
            }
        }
        return;
    }
    if (!sequence_ || sequence_->touch != touch) return;
    Sequence& s = *sequence_;
    s.event = event;
    switch (touch->phase) {
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            s.eachRecognizer([&](GestureRecognizer& g) { g.deliverMoved({touch}, &event); });
            if (s.viewBegan && !s.viewCancelled && s.view) s.view->touchesMoved({touch}, &event);
            return;
        case TouchPhase::Ended:
            s.eachRecognizer([&](GestureRecognizer& g) { g.deliverEnded({touch}, &event); });
            // A touch that ends while its began is held: nothing delays it now.
            if (s.heldBegan && !s.viewCancelled && s.view) {
                s.heldBegan = false;
                s.viewBegan = true;
                s.view->touchesBegan({touch}, &event);
            }
            if (s.viewBegan && !s.viewCancelled && s.view) s.view->touchesEnded({touch}, &event);
            break;
        case TouchPhase::Cancelled:
            s.eachRecognizer([&](GestureRecognizer& g) { g.deliverCancelled({touch}, &event); });
            if (s.viewBegan && !s.viewCancelled && s.view)
                s.view->touchesCancelled({touch}, &event);
            break;
        case TouchPhase::Began:
            break;
    }
    std::unique_ptr<Sequence> done = std::move(sequence_);
    done->finish();
}

void Window::setFirstResponder(const ViewPtr& v) {
    ViewPtr old = firstResponder();
    firstResponder_ = v;
    if (old != v && switching_ == 0) keyboard().responderChanged();
}

void Window::beginResponderSwitch() {
    ++switching_;
}

void Window::endResponderSwitch() {
    if (--switching_ == 0) keyboard().responderChanged();
}

void Window::insertText(const std::string& text) {
    if (ViewPtr r = firstResponder()) r->insertText(text);
}

void Window::deleteBackward() {
    if (ViewPtr r = firstResponder()) r->deleteBackward();
}

bool Window::pressKey(const KeyPress& key) {
    ViewPtr first = firstResponder();
    if (!first) return false;
    for (Responder* r = first.get(); r && r != this; r = r->nextResponder())
        if (r->pressKey(key)) return true;
    switch (key.key) {
        case Key::Backspace:
            first->deleteBackward();
            return true;
        case Key::Return:
            first->insertText("\n");
            return true;
        default:
            return false;
    }
}

void Window::setMarkedText(const std::string& text, size_t cursor) {
    if (ViewPtr r = firstResponder()) r->setMarkedText(text, cursor);
}

void Window::unmarkText() {
    if (ViewPtr r = firstResponder()) r->unmarkText();
}

std::optional<Rect> Window::caretRect() const {
    ViewPtr r = firstResponder();
    if (!r) return std::nullopt;
    std::optional<Rect> caret = r->caretRect();
    if (!caret) return std::nullopt;
    return r->convertRectToView(*caret, nullptr);
}

bool Window::sendScrollWheel(Point location, Point delta) {
    ViewPtr hit = hitTest(location, nullptr);
    for (View* v = hit.get(); v && v != this; v = v->superview().get())
        if (v->mouseWheel(v->convertPointFromView(location, nullptr), delta)) return true;
    return false;
}

bool Window::closeFront() {
    const std::vector<AlertViewPtr> alerts = AlertView::visibleStack();
    const AlertViewPtr alert =
        !alerts.empty() && alerts.back()->isVisible() && alerts.back()->window() == this
            ? alerts.back()
            : nullptr;
    const View* alertOverlay = alert ? alert->superview().get() : nullptr;
    const View* keys = keyboard_ && keyboard_->isVisible() ? keyboard_->hostView().get() : nullptr;
    const std::vector<ViewPtr> front = subviews();
    for (auto it = front.rbegin(); it != front.rend(); ++it) {
        const View& v = **it;
        if (v.isHidden()) continue;
        if (alert && &v == alertOverlay) {
            if (alert->cancelButtonIndex() >= 0)
                alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), true);
            return true;
        }
        if (PopoverController::closeByOverlay(v)) return true;
        if (&v == keys) break;
    }
    ViewPtr responder = firstResponder();
    if (!responder) return false;
    responder->resignFirstResponder();
    return true;
}

Keyboard& Window::keyboard() {
    if (!keyboard_) keyboard_ = std::make_unique<Keyboard>(*this);
    return *keyboard_;
}

}  // namespace ui
