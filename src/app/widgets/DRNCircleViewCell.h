// One cell of the circle carousel: a view that turns its tap and pan gestures
// into messages to its carousel (its delegate). It keeps its resting centre
// and scale, its angle on the carousel's circle (and the same angle as an arc
// animation uses it), and the three as they are now during drags and
// animations.
//
// Gestures: a tap with one finger and a pan, neither cancelling the touches
// of the views inside the cell, and a long press whose location is read and
// not used. Touches on a button inside the cell go to the button alone.
//
// Thread: the main thread.
#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

class DRNCircleViewCell;

// What the cell tells its carousel (every message is required).
class DRNCircleViewCellDelegate {
  public:
    virtual ~DRNCircleViewCellDelegate() = default;
    virtual void cellTouchBegin(DRNCircleViewCell& cell) = 0;
    virtual void cellTouchEnd(DRNCircleViewCell& cell) = 0;
    virtual void cellTouchFailed(DRNCircleViewCell& cell) = 0;
    virtual void cellTouchCancelled(DRNCircleViewCell& cell) = 0;
    // The location is in the cell's coordinates.
    virtual void cellDidEnterMoveMode(DRNCircleViewCell& cell, ui::Point location,
                                      ui::PanGestureRecognizer& pan) = 0;
    virtual void cellDidMoved(DRNCircleViewCell& cell, ui::Point location,
                              ui::PanGestureRecognizer& pan) = 0;
    virtual void cellDidEndMoved(DRNCircleViewCell& cell, ui::Point location,
                                 ui::PanGestureRecognizer& pan) = 0;
    virtual void cellDidCancelMoved(DRNCircleViewCell& cell, ui::Point location,
                                    ui::PanGestureRecognizer& pan) = 0;
    virtual void cellDidFailMoved(DRNCircleViewCell& cell, ui::Point location,
                                  ui::PanGestureRecognizer& pan) = 0;
    // Declared for editing; never sent.
    virtual void deleteCricleCell(DRNCircleViewCell& cell) = 0;
};

class DRNCircleViewCell : public ui::View {
  public:
    explicit DRNCircleViewCell(const ui::Rect& frame);
    ~DRNCircleViewCell() override;
    const char* className() const override { return "DRNCircleViewCell"; }

    std::shared_ptr<DRNCircleViewCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<DRNCircleViewCellDelegate>& d) { delegate_ = d; }

    // The gesture handlers.
    void handleSingleTap(ui::GestureRecognizer& tap);
    void handleSinglePan(ui::GestureRecognizer& pan);
    void pressedLong(ui::GestureRecognizer& press);
    // gestureRecognizer:shouldReceiveTouch: false on a button.
    bool gestureRecognizer(ui::GestureRecognizer& g, const ui::Touch& touch);

    const std::shared_ptr<ui::TapGestureRecognizer>& tapRecognizer() const { return tap_; }
    const std::shared_ptr<ui::PanGestureRecognizer>& panRecognizer() const { return pan_; }

    // Plain properties.
    ui::Point view_point;
    double scale = 1;
    double radian = 0;
    double animation_radian = 0;
    double current_radian = 0;
    double current_animation_radian = 0;
    double current_scale = 1;
    ui::Rect view_rect;
    std::shared_ptr<ui::Button> delete_button;

    void describe(std::string& out) const override;

  private:
    class Gate;
    std::weak_ptr<DRNCircleViewCellDelegate> delegate_;
    std::shared_ptr<Gate> gate_;
    std::shared_ptr<ui::TapGestureRecognizer> tap_;
    std::shared_ptr<ui::PanGestureRecognizer> pan_;
    std::shared_ptr<ui::LongPressGestureRecognizer> press_;
};
