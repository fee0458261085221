// A view that tracks a finger and sends actions to its targets per event, as
// UIKit's control does: enabled, highlighted and selected state; TouchDown on
// the first touch, TouchUpInside or TouchUpOutside at the end (inside means
// within kTrackingSlop points of the bounds).
//
// Targets are not retained: an action added with a target is dropped once the
// target is gone.
//
// Thread: the main thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

enum ControlState : unsigned {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1 << 0,
    ControlStateDisabled = 1 << 1,
    ControlStateSelected = 1 << 2
};

enum ControlEvents : unsigned {
    ControlEventTouchDown = 1 << 0,
    ControlEventTouchDownRepeat = 1 << 1,
    ControlEventTouchDragInside = 1 << 2,
    ControlEventTouchDragOutside = 1 << 3,
    ControlEventTouchDragEnter = 1 << 4,
    ControlEventTouchDragExit = 1 << 5,
    ControlEventTouchUpInside = 1 << 6,
    ControlEventTouchUpOutside = 1 << 7,
    ControlEventTouchCancel = 1 << 8,
    ControlEventValueChanged = 1 << 12,
    ControlEventEditingDidBegin = 1 << 16,
    ControlEventEditingChanged = 1 << 17,
    ControlEventEditingDidEnd = 1 << 18,
    ControlEventEditingDidEndOnExit = 1 << 19,
    ControlEventAllTouchEvents = 0x0FFF,
    ControlEventAllEvents = 0xFFFFFFFF
};

class Control;
using ControlAction = std::function<void(Control& sender, const Event* event)>;

class Control : public View {
  public:
    static constexpr double kTrackingSlop = 70;

    Control();
    explicit Control(const Rect& frame);
    const char* className() const override { return "Control"; }

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool on);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool on);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool on);
    unsigned state() const;
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    // The action runs for each of the events while the target lives.
    void addTarget(const std::shared_ptr<void>& target, ControlAction action, unsigned events);
    // Without a target: runs as long as the control lives.
    void addAction(ControlAction action, unsigned events);
    // Removes the target's actions for those events (all targets when null).
    void removeTarget(const void* target, unsigned events);
    void sendActionsForControlEvents(unsigned events, const Event* event = nullptr);
    size_t actionCount() const { return actions_.size(); }

    void touchesBegan(const TouchSet& touches, const Event* event) override;
    void touchesMoved(const TouchSet& touches, const Event* event) override;
    void touchesEnded(const TouchSet& touches, const Event* event) override;
    void touchesCancelled(const TouchSet& touches, const Event* event) override;

    void describe(std::string& out) const override;

  protected:
    // The state changed (subclasses update their look).
    virtual void stateDidChange() {}
    bool insideForTracking(Point p) const;
    // Ends tracking without sending anything (subclasses with their own rule).
    void endTrackingQuietly();

  private:
    struct Entry {
        std::weak_ptr<void> target;
        const void* targetKey;
        bool hasTarget;
        ControlAction action;
        unsigned events;
    };
    bool enabled_ = true;
    bool highlighted_ = false;
    bool selected_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    std::vector<Entry> actions_;
};

}  // namespace ui
