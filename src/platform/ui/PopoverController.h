// A popover in the manner of UIKit's: the content controller's view in a
// dark framed panel with an arrow pointing at a rectangle of a view. While it
// is up a clear layer over the window takes every touch; a tap outside the
// panel dismisses it (when the delegate agrees) and tells the delegate.
//
// Thread: the main thread.
#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

namespace ui {

class PopoverController;

enum PopoverArrowDirection : unsigned {
    PopoverArrowDirectionUp = 1 << 0,
    PopoverArrowDirectionDown = 1 << 1,
    PopoverArrowDirectionLeft = 1 << 2,
    PopoverArrowDirectionRight = 1 << 3,
    PopoverArrowDirectionAny = 15,
    PopoverArrowDirectionUnknown = 0xFFFFFFFF
};

class PopoverControllerDelegate {
  public:
    virtual ~PopoverControllerDelegate() = default;
    virtual bool popoverControllerShouldDismissPopover(PopoverController&) { return true; }
    virtual void popoverControllerDidDismissPopover(PopoverController&) {}
};

class PopoverController : public std::enable_shared_from_this<PopoverController> {
  public:
    static constexpr double kFrame = 8;  // panel border around the content
    static constexpr double kArrowHeight = 13;
    static constexpr double kArrowWidth = 26;
    static constexpr double kCornerRadius = 10;
    // How far a popover keeps from the screen's edges (and the status bar).
    static constexpr double kScreenMargin = 10;

    explicit PopoverController(ViewControllerPtr content);
    ~PopoverController();

    const ViewControllerPtr& contentViewController() const { return content_; }
    Size popoverContentSize() const { return contentSize_; }
    void setPopoverContentSize(Size s) { contentSize_ = s; }
    void setDelegate(const std::shared_ptr<PopoverControllerDelegate>& d) { delegate_ = d; }
    // A skin picture for the panel (null: the dark frame).
    void setBackgroundImage(gfx::ImagePtr image) { background_ = std::move(image); }

    // rect is in view's coordinates.
    void presentPopoverFromRect(const Rect& rect, View& view, unsigned arrowDirections,
                                bool animated);
    void dismissPopoverAnimated(bool animated);
    bool isPopoverVisible() const { return overlay_ != nullptr; }
    PopoverArrowDirection popoverArrowDirection() const { return arrow_; }
    // The panel (frame and arrow) in window coordinates.
    ViewPtr panel() const { return panel_; }

    // The overlay saw a tap outside the panel.
    void tappedOutside();
    // When view is a popover's overlay, that popover is closed as by a tap
    // outside it (its delegate may keep it); false for any other view.
    static bool closeByOverlay(const View& view);

  private:
    ViewControllerPtr content_;
    Size contentSize_{320, 480};
    std::weak_ptr<PopoverControllerDelegate> delegate_;
    gfx::ImagePtr background_;
    ViewPtr overlay_;
    ViewPtr panel_;
    PopoverArrowDirection arrow_ = PopoverArrowDirectionUnknown;
};

using PopoverControllerPtr = std::shared_ptr<PopoverController>;

}  // namespace ui
