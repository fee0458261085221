// A segmented control in the manner of UIKit's (the system 7 look): equal
// segments (or the widths set) in a rounded frame of the tint colour, the
// selected one filled with it and titled in white. A touch highlights the
// segment under it; releasing on an enabled segment other than the selected
// one selects it and sends ValueChanged (a momentary control sends it for
// every release and shows no selection afterwards). setSelectedSegmentIndex
// sends nothing. Works as a tool bar's custom item too.
//
// Thread: the main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Control.h"

namespace ui {

class SegmentedControl : public Control {
  public:
    static constexpr int kNoSegment = -1;
    static constexpr double kDefaultHeight = 29;

    explicit SegmentedControl(const std::vector<std::string>& items = {});
    const char* className() const override { return "SegmentedControl"; }

    int numberOfSegments() const { return int(segments_.size()); }
    int selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(int index);
    bool isMomentary() const { return momentary_; }
    void setMomentary(bool on) { momentary_ = on; }

    std::optional<std::string> titleForSegmentAtIndex(int index) const;
    void setTitle(const std::string& title, int index);
    ImagePtr imageForSegmentAtIndex(int index) const;
    void setImage(ImagePtr image, int index);
    void insertSegmentWithTitle(const std::string& title, int index, bool animated = false);
    void insertSegmentWithImage(ImagePtr image, int index, bool animated = false);
    void removeSegmentAtIndex(int index, bool animated = false);
    void removeAllSegments();
    using Control::setEnabled;
    void setEnabled(bool on, int index);
    bool isEnabledForSegmentAtIndex(int index) const;
    // 0 shares the width with the other automatic segments.
    void setWidth(double width, int index);
    double widthForSegmentAtIndex(int index) const;

    Color tintColor() const { return tint_; }
    void setTintColor(const Color& c);
    const Font& font() const { return font_; }
    void setFont(const Font& f);

    // The segment under a point (kNoSegment outside).
    int segmentAtPoint(Point p) const;
    // A segment's rectangle in the bounds.
    Rect segmentRect(int index) const;

    Size sizeThatFits(Size size) const override;
    void touchesBegan(const TouchSet& touches, const Event* event) override;
    void touchesMoved(const TouchSet& touches, const Event* event) override;
    void touchesEnded(const TouchSet& touches, const Event* event) override;
    void touchesCancelled(const TouchSet& touches, const Event* event) override;
    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& ctx, const Rect& rect) override;
    void describe(std::string& out) const override;

  protected:
    void stateDidChange() override { setNeedsDisplay(); }

  private:
    struct Segment {
        std::optional<std::string> title;
        ImagePtr image;
        bool enabled = true;
        double width = 0;
    };
    bool valid(int index) const { return index >= 0 && index < numberOfSegments(); }

    std::vector<Segment> segments_;
    int selected_ = kNoSegment;
    int pressed_ = kNoSegment;
    bool momentary_ = false;
    Color tint_ = Color::rgba(0.0, 0.48, 1.0, 1);
    Font font_ = Font::systemFont(13);
};

}  // namespace ui
