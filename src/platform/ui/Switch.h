// An on/off switch in the manner of UIKit's (the system 7 look): a rounded
// track, green when on, and a white knob with a soft shadow. It keeps its own
// size (51 x 31) whatever frame it is given, as UIKit's does. A tap toggles
// it; a drag moves the knob and the side it is released on decides. Either
// way a change of value sends ValueChanged; setOn does not. The knob slides
// over 0.25 s (a view animation, so renders show it on the loop's clock).
//
// Thread: the main thread.
#pragma once

#include "platform/ui/Control.h"

namespace ui {

class Switch : public Control {
  public:
    static constexpr double kWidth = 51, kHeight = 31;
    static constexpr double kKnobInset = 2;
    static constexpr double kSlideSeconds = 0.25;

    explicit Switch(const Rect& frame = {});
    const char* className() const override { return "Switch"; }

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    Color onTintColor() const { return onTint_; }
    void setOnTintColor(const Color& c);
    Color tintColor() const { return tint_; }
    void setTintColor(const Color& c);
    Color thumbTintColor() const { return thumbTint_; }
    void setThumbTintColor(const Color& c);

    // The knob (model frame: where it rests for the value).
    ViewPtr knob() const { return knob_; }

    void setFrame(const Rect& frame) override;
    Size sizeThatFits(Size) const override { return {kWidth, kHeight}; }
    void touchesBegan(const TouchSet& touches, const Event* event) override;
    void touchesMoved(const TouchSet& touches, const Event* event) override;
    void touchesEnded(const TouchSet& touches, const Event* event) override;
    void touchesCancelled(const TouchSet& touches, const Event* event) override;
    void describe(std::string& out) const override;

  protected:
    void stateDidChange() override;

  private:
    Rect knobFrame(bool on, bool pressed) const;
    void place(bool animated);

    bool on_ = false;
    Color onTint_ = Color::rgba(0.30, 0.85, 0.39, 1);
    Color tint_ = Color::white(0.90);
    Color thumbTint_ = Color::whiteColor();
    ViewPtr track_;
    ViewPtr fill_;
    ViewPtr knob_;
    Point touchStart_;
    bool dragged_ = false;
    bool dragOn_ = false;
};

}  // namespace ui
