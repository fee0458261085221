/*
 * Turns the gestures on one carousel cell into calls on its delegate. The constructor builds the
 * recognisers, whose callbacks run the handlers here; the tap and pan handlers switch on the
 * recogniser's state and send at most one message for it, passing the cell along. Before a touch
 * reaches the tap or pan recogniser, the gate passes the question on to the cell, which turns away
 * touches on a button.
 */
#include "app/widgets/DRNCircleViewCell.h"

#include <cstdio>

namespace {
using State = ui::GestureRecognizerState;
}  // namespace

// The recognisers' delegate: the cell's answer to shouldReceiveTouch. Owned
// by the cell (the recognisers hold it weakly), so it may point back raw.
class DRNCircleViewCell::Gate : public ui::GestureRecognizerDelegate {
  public:
    explicit Gate(DRNCircleViewCell& cell) : cell_(cell) {}
    bool gestureRecognizer(ui::GestureRecognizer& g, const ui::Touch& touch) override {
        return cell_.gestureRecognizer(g, touch);
    }

  private:
    DRNCircleViewCell& cell_;
};

// The gate is made in the initialiser list, ahead of the setDelegate calls that need it, and gate_
// keeps it alive, since the recognisers do not.
DRNCircleViewCell::DRNCircleViewCell(const ui::Rect& frame)
    : ui::View(frame), gate_(std::make_shared<Gate>(*this)) {
    press_ = std::make_shared<ui::LongPressGestureRecognizer>(
        [this](ui::GestureRecognizer& g) { pressedLong(g); });
    addGestureRecognizer(press_);
    tap_ = std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer& g) { handleSingleTap(g); });
    tap_->numberOfTapsRequired = 1;
    tap_->numberOfTouchesRequired = 1;
    tap_->setCancelsTouchesInView(false);
    tap_->setDelegate(gate_);
    addGestureRecognizer(tap_);
    pan_ = std::make_shared<ui::PanGestureRecognizer>(
        [this](ui::GestureRecognizer& g) { handleSinglePan(g); });
    pan_->setCancelsTouchesInView(false);
    pan_->setDelegate(gate_);
    addGestureRecognizer(pan_);
}

DRNCircleViewCell::~DRNCircleViewCell() = default;

void DRNCircleViewCell::handleSingleTap(ui::GestureRecognizer& tap) {
    // Locking once keeps the delegate alive until the message returns; with no delegate the
    // gesture is dropped.
    auto d = delegate();
    if (!d) return;
    switch (tap.state()) {
        case State::Began:
            d->cellTouchBegin(*this);
            break;
        case State::Ended:
            d->cellTouchEnd(*this);
            break;
        case State::Cancelled:
            d->cellTouchCancelled(*this);
            break;
        case State::Failed:
            d->cellTouchFailed(*this);
            break;
        default:
            break;
    }
}

void DRNCircleViewCell::handleSinglePan(ui::GestureRecognizer& g) {
    auto d = delegate();
    // The callback hands over the base type, but the messages need the pan itself.
    auto* pan = dynamic_cast<ui::PanGestureRecognizer*>(&g);
    if (!d || !pan) return;
    // Measured in the cell's own coordinates, so a still finger gives a new location if the cell
    // moves under it.
    const ui::Point location = pan->locationInView(this);
    switch (pan->state()) {
        case State::Began:
            d->cellDidEnterMoveMode(*this, location, *pan);
            break;
        case State::Changed:
            d->cellDidMoved(*this, location, *pan);
            break;
        case State::Ended:
            d->cellDidEndMoved(*this, location, *pan);
            break;
        case State::Cancelled:
            d->cellDidCancelMoved(*this, location, *pan);
            break;
        case State::Failed:
            d->cellDidFailMoved(*this, location, *pan);
            break;
        default:
            break;
    }
}

void DRNCircleViewCell::pressedLong(ui::GestureRecognizer& press) {
    // Read for an editing mode the carousel never enters.
    (void)press.locationInView(this);
}

bool DRNCircleViewCell::gestureRecognizer(ui::GestureRecognizer&, const ui::Touch& touch) {
    // Only the view that was hit is tested, not its parents; a touch whose view has gone is let
    // through.
    auto touched = touch.view.lock();
    return !(touched && dynamic_cast<ui::Button*>(touched.get()));
}

void DRNCircleViewCell::describe(std::string& out) const {
    char text[96];
    std::snprintf(text, sizeof text, " rest=(%.1f,%.1f) scale=%.3f", view_point.x, view_point.y,
                  scale);
    out += text;
}
