/*
 * Builds the switch from three stacked views and moves them to follow the touch. The touch methods
 * record what the finger has done, and place() turns that state into a knob frame and a fill
 * opacity, so the state has to be set before place() is called. The value itself changes in two
 * places: setOn, and a release inside the reach of the control.
 */
#include "platform/ui/Switch.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Animation.h"

namespace ui {

namespace {
// A touch that moves less than this is a tap.
constexpr double kDragSlop = 4;
// A pressed knob widens, as the system's does.
constexpr double kPressedStretch = 7;
}  // namespace

// Track, fill and knob are added in that order, so the knob lies on top. They take no touches
// themselves, which leaves the touch to the switch. The fill starts clear to match the initial off
// value.
Switch::Switch(const Rect& frame) : Control(Rect{frame.origin, {kWidth, kHeight}}) {
    track_ = std::make_shared<View>(bounds());
    track_->setBackgroundColor(Color::whiteColor());
    track_->setCornerRadius(kHeight / 2);
    track_->setBorderWidth(1.5);
    track_->setBorderColor(tint_);
    track_->setUserInteractionEnabled(false);
    addSubview(track_);
    fill_ = std::make_shared<View>(bounds());
    fill_->setBackgroundColor(onTint_);
    fill_->setCornerRadius(kHeight / 2);
    fill_->setAlpha(0);
    fill_->setUserInteractionEnabled(false);
    addSubview(fill_);
    knob_ = std::make_shared<View>(knobFrame(false, false));
    knob_->setBackgroundColor(thumbTint_);
    knob_->setCornerRadius((kHeight - 2 * kKnobInset) / 2);
    knob_->setShadowOpacity(0.3);
    knob_->setShadowOffset({0, 2});
    knob_->setShadowRadius(1.5);
    knob_->setBorderWidth(0.5);
    knob_->setBorderColor(Color::white(0.8));
    knob_->setUserInteractionEnabled(false);
    addSubview(knob_);
}

void Switch::setFrame(const Rect& frame) {
    // The size is the switch's own; only the place changes.
    Control::setFrame({frame.origin, {kWidth, kHeight}});
}

// The pressed knob grows toward the middle, its outer edge staying put. The resting side is 31 - 4
// = 27, so on gives x = 51 - 2 - 27 = 22; pressed, the width is 34 and x is 15, and both end at
// 49.
Rect Switch::knobFrame(bool on, bool pressed) const {
    const double side = kHeight - 2 * kKnobInset;
    const double w = side + (pressed ? kPressedStretch : 0);
    const double x = on ? kWidth - kKnobInset - w : kKnobInset;
    return {x, kKnobInset, w, side};
}

void Switch::place(bool animated) {
    const bool pressed = isTracking();
    const bool shownOn = dragged_ ? dragOn_ : on_;
    auto apply = [this, shownOn, pressed] {
        knob_->setFrame(knobFrame(shownOn, pressed));
        fill_->setAlpha(shownOn ? 1 : 0);
    };
    if (animated)
        Animator::animateWithDuration(kSlideSeconds, apply);
    else
        apply();
}

void Switch::setOn(bool on, bool animated) {
    if (on_ == on) return;
    on_ = on;
    place(animated);
}

void Switch::setOnTintColor(const Color& c) {
    onTint_ = c;
    fill_->setBackgroundColor(c);
}

void Switch::setTintColor(const Color& c) {
    tint_ = c;
    track_->setBorderColor(c);
}

void Switch::setThumbTintColor(const Color& c) {
    thumbTint_ = c;
    knob_->setBackgroundColor(c);
}

void Switch::stateDidChange() {
    setAlpha(isEnabled() ? 1 : 0.5);
}

void Switch::touchesBegan(const TouchSet& touches, const Event* event) {
    Control::touchesBegan(touches, event);
    if (!isTracking() || touches.empty()) return;
    touchStart_ = touches[0]->locationInView(this);
    dragged_ = false;
    // Starting from the current value makes the first crossing of the middle count as a change of
    // side.
    dragOn_ = on_;
    place(true);
}

void Switch::touchesMoved(const TouchSet& touches, const Event* event) {
    Control::touchesMoved(touches, event);
    if (!isTracking() || touches.empty()) return;
    const Point p = touches[0]->locationInView(this);
    // The slop counts until the first real move. After that the touch stays a drag, even if the
    // finger returns to where it began.
    if (!dragged_ && std::abs(p.x - touchStart_.x) < kDragSlop) return;
    dragged_ = true;
    const bool side = p.x >= kWidth / 2;
    if (side != dragOn_) {
        dragOn_ = side;
        place(true);
    }
}

void Switch::touchesEnded(const TouchSet& touches, const Event* event) {
    if (!isTracking()) return;
    const bool inside =
        touches.empty() ? isTouchInside() : insideForTracking(touches[0]->locationInView(this));
    const bool wasDragged = dragged_;
    // A tap aims at the opposite value. A drag released on the side it started from gives the
    // current value, so no event is sent.
    const bool target = wasDragged ? dragOn_ : !on_;
    Control::touchesEnded(touches, event);
    dragged_ = false;
    // Keeps the switch alive to the end of the method, should a ValueChanged action drop the last
    // other reference.
    ViewPtr keep = shared_from_this();
    // Released out of reach, nothing changes (the knob goes back).
    if (inside && target != on_) {
        // Stored before the actions run, so that they read the new value from isOn().
        on_ = target;
        place(true);
        sendActionsForControlEvents(ControlEventValueChanged, event);
    } else {
        place(true);
    }
}

void Switch::touchesCancelled(const TouchSet& touches, const Event* event) {
    Control::touchesCancelled(touches, event);
    // Cleared before place(), which would otherwise keep showing the dragged side.
    dragged_ = false;
    place(true);
}

void Switch::describe(std::string& out) const {
    Control::describe(out);
    out += on_ ? " on" : " off";
}

}  // namespace ui
