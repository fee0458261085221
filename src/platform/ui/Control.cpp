#include "platform/ui/Control.h"

#include <algorithm>

namespace ui {

Control::Control() : Control(Rect{}) {}

Control::Control(const Rect& frame) : View(frame) {}

void Control::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    stateDidChange();
    markDirty();
}

void Control::setHighlighted(bool on) {
    if (highlighted_ == on) return;
    highlighted_ = on;
    stateDidChange();
    markDirty();
}

void Control::setSelected(bool on) {
    if (selected_ == on) return;
    selected_ = on;
    stateDidChange();
    markDirty();
}

unsigned Control::state() const {
    unsigned s = ControlStateNormal;
    if (highlighted_) s |= ControlStateHighlighted;
    if (!enabled_) s |= ControlStateDisabled;
    if (selected_) s |= ControlStateSelected;
    return s;
}

void Control::addTarget(const std::shared_ptr<void>& target, ControlAction action,
                        unsigned events) {
    if (!action || events == 0) return;
    actions_.push_back({target, target.get(), target != nullptr, std::move(action), events});
}

void Control::addAction(ControlAction action, unsigned events) {
    addTarget(nullptr, std::move(action), events);
}

void Control::removeTarget(const void* target, unsigned events) {
    for (Entry& e : actions_)
        if (!target || e.targetKey == target) e.events &= ~events;
    std::erase_if(actions_, [](const Entry& e) { return e.events == 0; });
}

void Control::sendActionsForControlEvents(unsigned events, const Event* event) {
    // An action may add or remove actions, or drop the last reference to the
    // control: run from a copy with the control held.
    ViewPtr keep = shared_from_this();
    std::erase_if(actions_, [](const Entry& e) { return e.hasTarget && e.target.expired(); });
    std::vector<Entry> copy = actions_;
    for (const Entry& e : copy) {
        if (!(e.events & events)) continue;
        std::shared_ptr<void> target = e.target.lock();
        if (e.hasTarget && !target) continue;
        e.action(*this, event);
    }
}

bool Control::insideForTracking(Point p) const {
    return bounds().inset(-kTrackingSlop, -kTrackingSlop).contains(p);
}

void Control::endTrackingQuietly() {
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
}

void Control::touchesBegan(const TouchSet& touches, const Event* event) {
    if (!enabled_ || touches.empty()) return;
    tracking_ = true;
    touchInside_ = true;
    setHighlighted(true);
    sendActionsForControlEvents(
        ControlEventTouchDown | (touches[0]->tapCount > 1 ? ControlEventTouchDownRepeat : 0u),
        event);
}

void Control::touchesMoved(const TouchSet& touches, const Event* event) {
    if (!tracking_ || touches.empty()) return;
    bool inside = insideForTracking(touches[0]->locationInView(this));
    unsigned events = inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside;
    if (inside != touchInside_)
        events |= inside ? ControlEventTouchDragEnter : ControlEventTouchDragExit;
    touchInside_ = inside;
    setHighlighted(inside);
    sendActionsForControlEvents(events, event);
}

void Control::touchesEnded(const TouchSet& touches, const Event* event) {
    if (!tracking_) return;
    bool inside =
        touches.empty() ? touchInside_ : insideForTracking(touches[0]->locationInView(this));
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(inside ? ControlEventTouchUpInside : ControlEventTouchUpOutside,
                                event);
}

void Control::touchesCancelled(const TouchSet& touches, const Event* event) {
    if (!tracking_) return;
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEventTouchCancel, event);
}

void Control::describe(std::string& out) const {
    if (!enabled_) out += " disabled";
    if (highlighted_) out += " highlighted";
    if (selected_) out += " selected";
}

}  // namespace ui
