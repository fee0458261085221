/*
 * Moves the bounds origin over a larger content area, driven by a pan, the mouse wheel or calling
 * code. A drag runs through touchDown, canBeginPan, panChanged and panEnded, and the release leads
 * to a snap, a deceleration or rest. One repeating timer runs step for whichever motion motion_
 * names, so a new motion replaces the old one. The offset changes made here all end in
 * setContentOffset(Point), which lays out first, then flashes the indicators and tells the
 * delegate. The limits are worked out afresh from content size, inset and bounds on each use.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ui/Animation.h"
#include "platform/ui/Control.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/Window.h"

namespace ui {

// The scroll view's own pan: it stops a running motion at touch-down and asks
// the scroll view before it begins.
class ScrollView::Pan : public PanGestureRecognizer {
  public:
    const char* className() const override { return "ScrollViewPanGestureRecognizer"; }

  protected:
    // The cast relies on this recogniser being attached to a ScrollView, as setUp does; null when
    // it has no view.
    ScrollView* owner() const { return static_cast<ScrollView*>(view()); }
    // Running content is stopped before the pan sees the touch, so the drag is measured from
    // content at rest.
    void touchesBegan(const TouchSet& touches, const Event* event) override {
        if (ScrollView* s = owner()) s->touchDown();
        PanGestureRecognizer::touchesBegan(touches, event);
    }
    void touchesEnded(const TouchSet& touches, const Event* event) override {
        if (ScrollView* s = owner()) s->tracking_ = false;
        PanGestureRecognizer::touchesEnded(touches, event);
    }
    bool shouldBeginHook() override {
        ScrollView* s = owner();
        return s && s->canBeginPan();
    }
};

// Holds the content's touchesBegan for the delay; never recognises.
class ScrollView::Delay : public GestureRecognizer {
  public:
    Delay() {
        // While this recogniser is undecided the content's touchesBegan is held back; failing lets
        // it through. It must not cancel touches, since it only postpones them.
        setDelaysTouchesBegan(true);
        setCancelsTouchesInView(false);
    }
    ~Delay() override { cancel(); }
    const char* className() const override { return "ScrollViewDelayedTouchesBegan"; }

  protected:
    void touchesBegan(const TouchSet&, const Event*) override {
        auto* s = static_cast<ScrollView*>(view());
        if (!s || !s->delaysContentTouches()) {
            setState(GestureRecognizerState::Failed);
            return;
        }
        // The timer holds a weak reference, so a pending delay neither keeps the recogniser alive
        // nor touches a destroyed one.
        std::weak_ptr<GestureRecognizer> weak = weak_from_this();
        timer_ = mainLoop().addTimer(kContentTouchDelayMs, [weak] {
            auto self = std::static_pointer_cast<Delay>(weak.lock());
            if (!self) return;
            // The timer has fired, so its id is forgotten before the state change; a later cancel
            // then has nothing stale to cancel.
            self->timer_ = 0;
            self->setState(GestureRecognizerState::Failed);
        });
    }
    // A tap shorter than the delay fails at once rather than waiting for the timer.
    void touchesEnded(const TouchSet&, const Event*) override {
        cancel();
        setState(GestureRecognizerState::Failed);
    }
    void reset() override { cancel(); }

  private:
    void cancel() {
        if (timer_) mainLoop().cancelTimer(timer_);
        timer_ = 0;
    }
    platform::RunLoop::TimerId timer_ = 0;
};

ScrollView::ScrollView() : ScrollView(Rect{}) {}

ScrollView::ScrollView(const Rect& frame) : View(frame) {
    keepsBackdrop_ = true;
    setUp();
}

ScrollView::~ScrollView() {
    if (timer_) mainLoop().cancelTimer(timer_);
    if (indicatorTimer_) mainLoop().cancelTimer(indicatorTimer_);
}

void ScrollView::setUp() {
    setClipsToBounds(true);
    pan_ = std::make_shared<Pan>();
    // The handler finds the view through the recogniser instead of capturing it. The view owns
    // pan_, so a captured shared pointer would form a cycle.
    pan_->addTarget([](GestureRecognizer& g) {
        auto* s = static_cast<ScrollView*>(g.view());
        if (!s) return;
        switch (g.state()) {
            case GestureRecognizerState::Began:
                // This also ends an Animate motion, which touchDown leaves running. It comes
                // before dragStart_ is taken, as every later drag offset is measured from that
                // point.
                s->stopMotion();
                s->dragStart_ = s->contentOffset();
                s->dragging_ = true;
                if (auto d = s->delegate()) d->scrollViewWillBeginDragging(*s);
                // Applies the translation the pan already has when it begins, without waiting for
                // the next move.
                s->panChanged();
                break;
            case GestureRecognizerState::Changed:
                s->panChanged();
                break;
            case GestureRecognizerState::Ended:
            case GestureRecognizerState::Cancelled:
                s->panEnded();
                break;
            default:
                break;
        }
    });
    delay_ = std::make_shared<Delay>();
    addGestureRecognizer(delay_);
    addGestureRecognizer(pan_);
}

// With 400 high bounds and no inset, content that shrinks from 1000 to 700 while resting at offset
// 600 is brought back to 300.
void ScrollView::setContentSize(Size s) {
    contentSize_ = s;
    markDirty();
    // Content that shrank under a resting offset brings the offset back
    // inside it (a finger or a motion on the way settles it itself).
    if (!tracking_ && !dragging_ && motion_ == Motion::None) {
        const Point offset = contentOffset();
        if (!(clamped(offset) == offset)) setContentOffset(clamped(offset));
    }
}

// The offset stays where it is; the new inset counts the next time a limit or an indicator is
// worked out.
void ScrollView::setContentInset(const EdgeInsets& i) {
    contentInset_ = i;
}

// Turns off the pan, and through the flag the mouse wheel too. Offsets set from code still apply.
void ScrollView::setScrollEnabled(bool on) {
    scrollEnabled_ = on;
    pan_->setEnabled(on);
}

// Applies p as given, without clamping, because rubber-banding and overshoot need offsets beyond
// the edges. An unchanged offset causes no layout and no didScroll.
void ScrollView::setContentOffset(Point p) {
    Rect b = bounds();
    if (b.origin == p) return;
    setBounds({p.x, p.y, b.width(), b.height()});
    layoutForNewOffset();
    notifyDidScroll();
}

void ScrollView::layoutForNewOffset() {
    // layoutSubviews may move the offset itself. The nested call still changes the bounds and
    // notifies, but without this guard it would lay out again inside the running pass.
    if (inOffsetLayout_) return;
    inOffsetLayout_ = true;
    layoutSubviews();
    inOffsetLayout_ = false;
}

// For a drag begun at 100 and now at 300, recentring to 900 shifts dragStart_ by 600 to 700. The
// finger's 200 points of travel then still give 900 at the next panChanged.
void ScrollView::recenterContentOffset(Point p) {
    Point old = contentOffset();
    Point d{p.x - old.x, p.y - old.y};
    dragStart_ = {dragStart_.x + d.x, dragStart_.y + d.y};
    // Snap and Animate interpolate between stored end points, so both must shift. Decelerate steps
    // on from the current offset and needs no correction.
    if (motion_ == Motion::Snap || motion_ == Motion::Animate) {
        snapFrom_ = {snapFrom_.x + d.x, snapFrom_.y + d.y};
        snapTo_ = {snapTo_.x + d.x, snapTo_.y + d.y};
    }
    setContentOffset(p);
}

void ScrollView::setContentOffset(Point p, bool animated) {
    if (!animated) {
        // Without this the next step would overwrite p with the animation's own offset.
        if (motion_ == Motion::Animate) stopMotion();
        setContentOffset(p);
        return;
    }
    stopMotion();
    startSnap(p, Motion::Animate);
}

// Moves as little as possible. The far edges are tested first and the near edges last, so a
// rectangle larger than the bounds ends with its left and top in view: in a 100 wide view at 0, a
// span from 50 to 250 gives 150, then 50.
void ScrollView::scrollRectToVisible(const Rect& r, bool animated) {
    Point o = contentOffset();
    Size s = bounds().size;
    if (r.maxX() > o.x + s.width) o.x = r.maxX() - s.width;
    if (r.minX() < o.x) o.x = r.minX();
    if (r.maxY() > o.y + s.height) o.y = r.maxY() - s.height;
    if (r.minY() < o.y) o.y = r.minY();
    setContentOffset(clamped(o), animated);
}

Point ScrollView::minimumOffset() const {
    return {-contentInset_.left, -contentInset_.top};
}

// Never below the minimum: content 300 high in bounds of 400 without insets would give -100, and 0
// is used. Short content thus rests at its start, and clamped gets the ordered limits std::clamp
// requires.
Point ScrollView::maximumOffset() const {
    Point lo = minimumOffset();
    Size s = bounds().size;
    return {std::max(lo.x, contentSize_.width + contentInset_.right - s.width),
            std::max(lo.y, contentSize_.height + contentInset_.bottom - s.height)};
}

Point ScrollView::clamped(Point p) const {
    Point lo = minimumOffset(), hi = maximumOffset();
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

bool ScrollView::scrollsHorizontally() const {
    return alwaysBounceHorizontal_ ||
           contentSize_.width + contentInset_.left + contentInset_.right > bounds().width();
}

bool ScrollView::scrollsVertically() const {
    return alwaysBounceVertical_ ||
           contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().height();
}

// Returning false lets the view keep a touch it has already received, so the pan does not begin.
// Subclasses can override this to let drags start on controls.
bool ScrollView::touchesShouldCancelInContentView(View* view) {
    return dynamic_cast<Control*>(view) == nullptr;
}

// Returns true only when the wheel step moves the offset or starts a page turn.
bool ScrollView::mouseWheel(Point, Point delta) {
    if (!scrollEnabled_ || dragging_) return false;
    const bool h = scrollsHorizontally(), v = scrollsVertically();
    if (!h && !v) return false;
    if (h && !v && delta.x == 0) delta.x = delta.y;
    const Point o = contentOffset();
    Point target{h ? o.x + delta.x : o.x, v ? o.y + delta.y : o.y};
    if (pagingEnabled_) {
        // A step turns one page, from the page shown (or being turned to).
        const Point from = motion_ == Motion::Animate ? snapTo_ : o;
        const Size page = bounds().size;
        // The size of d does not matter, only its sign: from 0 with a page of 320, a delta of 5
        // gives 320. A zero delta or an empty page leaves the axis alone.
        auto turn = [](double off, double d, double size) {
            if (size <= 0 || d == 0) return off;
            return (std::round(off / size) + (d > 0 ? 1 : -1)) * size;
        };
        target = clamped({h ? turn(from.x, delta.x, page.width) : from.x,
                          v ? turn(from.y, delta.y, page.height) : from.y});
        if (target == from) return false;
        setContentOffset(target, true);
        return true;
    }
    target = clamped(target);
    if (target == o) return false;
    // A snap or deceleration still running would move the offset away again on its next step. The
    // delegate gets no didEndDecelerating for a motion dropped here.
    stopMotion();
    decelerating_ = false;
    setContentOffset(target);
    return true;
}

// A touch on the scroll view itself, or one the content has not yet received, never blocks the
// pan. Once a descendant has had touchesBegan, both canCancelContentTouches_ and the overridable
// hook must agree.
bool ScrollView::canBeginPan() {
    if (!scrollEnabled_ || !(scrollsHorizontally() || scrollsVertically())) return false;
    Window* w = window();
    if (w && w->touchedViewHasBegan()) {
        ViewPtr content = w->touchedView();
        if (content.get() != this && content && content->isDescendantOfView(this) &&
            (!canCancelContentTouches_ || !touchesShouldCancelInContentView(content.get())))
            return false;
    }
    return true;
}

void ScrollView::touchDown() {
    tracking_ = true;
    // A finger on moving content stops it where it is.
    if (motion_ == Motion::Decelerate || motion_ == Motion::Snap) {
        stopMotion();
        decelerating_ = false;
    }
}

void ScrollView::panChanged() {
    // The target is always built from dragStart_ and the whole translation, not from the last
    // offset. The halving past an edge therefore does not pile up, and moving the finger back
    // retraces the same offsets.
    Point t = pan_->translationInView(this);
    // translationInView is in the bounds' scale; the content moves against it.
    Point target = dragStart_;
    if (scrollsHorizontally()) target.x -= t.x;
    if (scrollsVertically()) target.y -= t.y;
    Point lo = minimumOffset(), hi = maximumOffset();
    // With limits 0 and 600, a target of -40 becomes -20 and 700 becomes 650 when bouncing;
    // otherwise they become 0 and 600.
    auto rubber = [this](double v, double lo, double hi) {
        if (v < lo) return bounces_ ? lo - (lo - v) / 2 : lo;
        if (v > hi) return bounces_ ? hi + (v - hi) / 2 : hi;
        return v;
    };
    target = {rubber(target.x, lo.x, hi.x), rubber(target.y, lo.y, hi.y)};
    setContentOffset(target);
}

void ScrollView::panEnded() {
    if (!dragging_) return;
    // The sign flips because the offset grows as the finger moves left or up; dividing by 1000
    // turns a rate per second into one per millisecond.
    Point v = pan_->velocityInView(this);
    // Points per millisecond, in the content's direction.
    Point vel{scrollsHorizontally() ? -v.x / 1000 : 0, scrollsVertically() ? -v.y / 1000 : 0};
    Point offset = contentOffset();
    Point target = offset;
    if (pagingEnabled_) {
        Size page = bounds().size;
        // With 320 wide pages, a drag from 0 released at 100 rounds to page 0. At speed 0.5 the
        // flick raises that to page 1, so 320; at 0.1 it returns to 0. The max and min keep a page
        // further on that the drag has already reached.
        auto pick = [](double off, double speed, double size, double start) {
            if (size <= 0) return off;
            // A flick moves one page on from where the drag started; otherwise
            // the nearest page.
            double base = std::round(start / size);
            double p = std::round(off / size);
            if (speed > 0.25) p = std::max(p, base + 1);
            if (speed < -0.25) p = std::min(p, base - 1);
            return p * size;
        };
        target = clamped({pick(offset.x, vel.x, page.width, dragStart_.x),
                          pick(offset.y, vel.y, page.height, dragStart_.y)});
    } else {
        // Without paging the delegate is offered the release offset pulled inside the edges, not
        // the place where a deceleration would stop.
        target = clamped(offset);
    }
    // A separate copy goes to the delegate, so that comparing it with target shows whether the
    // delegate changed it.
    Point asked = target;
    if (auto d = delegate()) d->scrollViewWillEndDragging(*this, vel, asked);
    bool moving = std::abs(vel.x) > 0.01 || std::abs(vel.y) > 0.01;
    bool decelerate =
        pagingEnabled_ ? !(asked == offset) : (moving || !(clamped(offset) == offset));
    // Cleared between the two callbacks: isDragging is still true in willEndDragging and already
    // false in didEndDragging.
    dragging_ = false;
    if (auto d = delegate()) d->scrollViewDidEndDragging(*this, decelerate);
    if (!decelerate) return;
    decelerating_ = true;
    if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
    // A scroll the delegate started there (a snap of its own) takes over.
    if (motion_ != Motion::None) return;
    if (pagingEnabled_ || !(asked == target)) {
        startSnap(asked, Motion::Snap);
    } else if (!(clamped(offset) == offset)) {
        startSnap(clamped(offset), Motion::Snap);
    } else {
        motion_ = Motion::Decelerate;
        velocity_ = vel;
        // The first step measures its elapsed time from the release, not from some earlier motion.
        lastStepMs_ = ui::nowMs();
        startTimer();
    }
}

// Starts from the current offset, so callers place the content first. kind decides which callback
// ends the motion: Snap reports didEndDecelerating, Animate didEndScrollingAnimation.
void ScrollView::startSnap(Point target, Motion kind) {
    motion_ = kind;
    snapFrom_ = contentOffset();
    snapTo_ = target;
    snapStartMs_ = ui::nowMs();
    if (kind == Motion::Animate) decelerating_ = false;
    startTimer();
}

void ScrollView::startTimer() {
    // A timer already running is reused, so step can turn a deceleration into a snap without a
    // restart.
    if (timer_) return;
    std::weak_ptr<View> weak = weak_from_this();
    timer_ = mainLoop().addRepeatingTimer(kStepMs, [weak] {
        if (auto v = weak.lock()) static_cast<ScrollView*>(v.get())->step();
    });
}

// Sends no callback and leaves decelerating_ as it is; callers that end a deceleration clear it
// themselves.
void ScrollView::stopMotion() {
    motion_ = Motion::None;
    if (timer_) mainLoop().cancelTimer(timer_);
    timer_ = 0;
}

void ScrollView::step() {
    // A delegate or layout call below may drop the last other reference to the view.
    ViewPtr keep = shared_from_this();
    int64_t now = ui::nowMs();
    if (motion_ == Motion::Snap || motion_ == Motion::Animate) {
        // The fraction of 300 ms that has passed, so 0.5 at 150 ms. Using the clock and not a step
        // count keeps the duration right when the timer runs late.
        double f = double(now - snapStartMs_) / (kSnapSeconds * 1000);
        if (f >= 1) {
            // The kind is saved because stopMotion resets motion_. Stopping before the callbacks
            // lets the delegate start a new scroll that this step does not stop again.
            Motion kind = motion_;
            stopMotion();
            setContentOffset(snapTo_);
            if (kind == Motion::Snap) {
                decelerating_ = false;
                if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
            } else if (auto d = delegate()) {
                d->scrollViewDidEndScrollingAnimation(*this);
            }
            return;
        }
        double k = animationProgress(AnimationCurve::EaseOut, f);
        setContentOffset({snapFrom_.x + (snapTo_.x - snapFrom_.x) * k,
                          snapFrom_.y + (snapTo_.y - snapFrom_.y) * k});
        return;
    }
    if (motion_ != Motion::Decelerate) {
        stopMotion();
        return;
    }
    double dt = double(now - lastStepMs_);
    lastStepMs_ = now;
    // Velocity decays by the rate per millisecond; the distance is its integral.
    double decay = std::pow(decelerationRate_, dt);
    // A rate of exactly 1 has logarithm 0 and would divide by zero; without decay the distance
    // factor is just dt.
    double travel =
        std::log(decelerationRate_) != 0 ? (decay - 1) / std::log(decelerationRate_) : dt;
    Point o = contentOffset();
    Point next{o.x + velocity_.x * travel, o.y + velocity_.y * travel};
    velocity_ = {velocity_.x * decay, velocity_.y * decay};
    Point inside = clamped(next);
    if (!(inside == next)) {
        if (bounces_) {
            // Overshoot a little, then spring back.
            setContentOffset(next);
            // Called after the overshoot is applied, since startSnap reads its starting point from
            // the offset. decelerating_ stays true until the spring-back ends.
            startSnap(inside, Motion::Snap);
            return;
        }
        next = inside;
        // An axis pinned at the edge loses its speed once a step no longer moves it, while the
        // other axis glides on.
        velocity_ = {next.x == o.x ? 0 : velocity_.x, next.y == o.y ? 0 : velocity_.y};
    }
    setContentOffset(next);
    // 0.02 is 20 points per second. From 1 point per millisecond at rate 0.998 it is reached after
    // about 1.95 s.
    if (std::hypot(velocity_.x, velocity_.y) < 0.02) {
        stopMotion();
        decelerating_ = false;
        if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
    }
}

void ScrollView::notifyDidScroll() {
    flashScrollIndicators();
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::flashScrollIndicators() {
    // This time alone decides visibility; the timer only brings the redraw that removes the bars.
    // Each new change cancels the pending redraw and sets a later one.
    indicatorUntilMs_ = ui::nowMs() + kIndicatorShowMs;
    markDirty();
    if (indicatorTimer_) mainLoop().cancelTimer(indicatorTimer_);
    std::weak_ptr<View> weak = weak_from_this();
    // One redraw when they go; nothing runs while they are shown.
    indicatorTimer_ = mainLoop().addTimer(kIndicatorShowMs, [weak] {
        auto v = weak.lock();
        if (!v) return;
        auto* s = static_cast<ScrollView*>(v.get());
        s->indicatorTimer_ = 0;
        s->markDirty();
    });
}

bool ScrollView::scrollIndicatorsShown() const {
    return dragging_ || ui::nowMs() < indicatorUntilMs_;
}

// For bounds 400 high, content 1600 and offset 600 without insets, the track is 396, the bar 99
// and k 0.5, so the bar starts at 600 + 2 + 148.5 = 750.5. The early return also keeps range above
// zero.
Rect ScrollView::verticalIndicatorRect() const {
    Rect b = bounds();
    double content = contentSize_.height + contentInset_.top + contentInset_.bottom;
    if (!showsVertical_ || content <= b.height() || b.height() <= 0) return {};
    double track = b.height() - 2 * kIndicatorInset;
    double length = std::max(kIndicatorMinLength, track * b.height() / content);
    double range = content - b.height();
    // Past an edge the ratio leaves 0 to 1; clamping keeps the bar within its track during a
    // bounce.
    double k = std::clamp((b.y() + contentInset_.top) / range, 0.0, 1.0);
    return {b.maxX() - kIndicatorInset - kIndicatorThickness,
            b.y() + kIndicatorInset + k * (track - length), kIndicatorThickness, length};
}

// The same sum as the vertical bar, taken sideways. Adding the bounds origin keeps the bar fixed
// on screen while the content moves.
Rect ScrollView::horizontalIndicatorRect() const {
    Rect b = bounds();
    double content = contentSize_.width + contentInset_.left + contentInset_.right;
    if (!showsHorizontal_ || content <= b.width() || b.width() <= 0) return {};
    double track = b.width() - 2 * kIndicatorInset;
    double length = std::max(kIndicatorMinLength, track * b.width() / content);
    double range = content - b.width();
    double k = std::clamp((b.x() + contentInset_.left) / range, 0.0, 1.0);
    return {b.x() + kIndicatorInset + k * (track - length),
            b.maxY() - kIndicatorInset - kIndicatorThickness, length, kIndicatorThickness};
}

void ScrollView::drawOverlay(gfx::Context& ctx) {
    if (!scrollIndicatorsShown()) return;
    for (const Rect& r : {verticalIndicatorRect(), horizontalIndicatorRect()}) {
        // An axis that fits or has its indicator switched off yields an empty rectangle.
        if (r.isEmpty()) continue;
        ctx.save();
        ctx.setFillColor(Color::white(0, 0.5));
        ctx.setStrokeColor(Color::white(1, 0.4));
        ctx.setLineWidth(1);
        ctx.beginPath();
        ctx.addRoundedRect(r, kIndicatorThickness / 2);
        ctx.drawPath(gfx::PathDrawingMode::FillStroke);
        ctx.restore();
    }
}

void ScrollView::describe(std::string& out) const {
    char buf[160];
    // Bounded by the buffer size, so longer text is cut, not written past the end.
    std::snprintf(buf, sizeof buf, " contentSize=(%g,%g) offset=(%g,%g)%s", contentSize_.width,
                  contentSize_.height, contentOffset().x, contentOffset().y,
                  pagingEnabled_ ? " paging" : "");
    out += buf;
}

}  // namespace ui
