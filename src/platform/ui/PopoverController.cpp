/*
 * Shows a content controller's view in an arrowed panel over the whole window and takes it down
 * again. presentPopoverFromRect() picks a side of the rectangle, sizes and places the panel, then
 * nests the content in the panel, the panel in the overlay and the overlay in the window. The
 * overlay receives touches outside the panel and hands them to tappedOutside(), which asks the
 * delegate, dismisses and then reports. A direct dismissPopoverAnimated() call skips the delegate.
 * The presence of overlay_ is what marks the popover as up.
 */
#include "platform/ui/PopoverController.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// Covers the window and overrides the touch handlers so that touches are not passed along the
// responder chain. Dismissal waits for the end of a touch; a cancelled one does nothing. The owner
// is held weakly because the controller itself holds the overlay, and a strong reference back
// would keep both alive.
class PopoverOverlay : public View {
  public:
    PopoverOverlay(const Rect& frame, std::weak_ptr<PopoverController> owner)
        : View(frame), owner_(std::move(owner)) {}
    const char* className() const override { return "PopoverOverlay"; }
    void touchesBegan(const TouchSet&, const Event*) override {}
    void touchesMoved(const TouchSet&, const Event*) override {}
    void touchesCancelled(const TouchSet&, const Event*) override {}
    void touchesEnded(const TouchSet&, const Event*) override {
        if (auto o = owner_.lock()) o->tappedOutside();
    }
    std::shared_ptr<PopoverController> owner() const { return owner_.lock(); }

  private:
    std::weak_ptr<PopoverController> owner_;
};

// The dark frame with its arrow; the arrow's tip is at tip_ (own coordinates).
class PopoverPanel : public View {
  public:
    PopoverPanel(const Rect& frame, PopoverArrowDirection arrow, Point tip, gfx::ImagePtr skin)
        : View(frame), arrow_(arrow), tip_(tip), skin_(std::move(skin)) {
        // The corners and the strip beside the arrow stay unpainted, so what lies beneath must
        // still be drawn.
        setOpaque(false);
    }
    const char* className() const override { return "PopoverPanel"; }
    // Touches the content passes on stop here: they are not outside.
    void touchesBegan(const TouchSet&, const Event*) override {}
    void touchesMoved(const TouchSet&, const Event*) override {}
    void touchesEnded(const TouchSet&, const Event*) override {}
    void touchesCancelled(const TouchSet&, const Event*) override {}
    bool drawsContent() const override { return true; }
    // The view's bounds include the arrow, so the body is what remains after taking kArrowHeight
    // off the arrow's side. For an up arrow and a frame 509 high, the body starts at y = 13 and is
    // 496 high.
    void drawRect(gfx::Context& ctx, const Rect&) override {
        const double a = PopoverController::kArrowHeight, hw = PopoverController::kArrowWidth / 2;
        Rect body = bounds();
        if (arrow_ == PopoverArrowDirectionUp) body.origin.y += a, body.size.height -= a;
        if (arrow_ == PopoverArrowDirectionDown) body.size.height -= a;
        if (arrow_ == PopoverArrowDirectionLeft) body.origin.x += a, body.size.width -= a;
        if (arrow_ == PopoverArrowDirectionRight) body.size.width -= a;
        const Color dark = Color::rgba(0.08, 0.1, 0.16, 0.97);
        ctx.setFillColor(dark);
        if (skin_) {
            // The skin covers just the body; the arrow below is still filled with the dark colour.
            ctx.drawImage(*skin_, body);
        } else {
            const double r = PopoverController::kCornerRadius;
            const double x0 = body.origin.x, y0 = body.origin.y;
            const double x1 = x0 + body.size.width, y1 = y0 + body.size.height;
            ctx.beginPath();
            // Starts just past the top left corner, so the last arc, which rounds that corner,
            // ends where the path began.
            ctx.moveTo(x0 + r, y0);
            ctx.addArcToPoint(x1, y0, x1, y1, r);
            ctx.addArcToPoint(x1, y1, x0, y1, r);
            ctx.addArcToPoint(x0, y1, x0, y0, r);
            ctx.addArcToPoint(x0, y0, x1, y0, r);
            ctx.closePath();
            ctx.drawPath(gfx::PathDrawingMode::Fill);
        }
        ctx.beginPath();
        // A triangle from the tip to a base 26 wide, lying on the body's edge 13 points away. For
        // an up arrow the tip is at y = 0 and the base at y = 13.
        ctx.moveTo(tip_.x, tip_.y);
        switch (arrow_) {
            case PopoverArrowDirectionUp:
                ctx.lineTo(tip_.x + hw, tip_.y + a), ctx.lineTo(tip_.x - hw, tip_.y + a);
                break;
            case PopoverArrowDirectionDown:
                ctx.lineTo(tip_.x + hw, tip_.y - a), ctx.lineTo(tip_.x - hw, tip_.y - a);
                break;
            case PopoverArrowDirectionLeft:
                ctx.lineTo(tip_.x + a, tip_.y - hw), ctx.lineTo(tip_.x + a, tip_.y + hw);
                break;
            default:
                ctx.lineTo(tip_.x - a, tip_.y - hw), ctx.lineTo(tip_.x - a, tip_.y + hw);
                break;
        }
        ctx.closePath();
        ctx.drawPath(gfx::PathDrawingMode::Fill);
    }
    void describe(std::string& out) const override {
        const char* names[] = {"up", "down", "left", "right"};
        int i = arrow_ == PopoverArrowDirectionUp     ? 0
                : arrow_ == PopoverArrowDirectionDown ? 1
                : arrow_ == PopoverArrowDirectionLeft ? 2
                                                      : 3;
        out += std::string(" arrow=") + names[i];
    }

  private:
    PopoverArrowDirection arrow_;
    Point tip_;
    gfx::ImagePtr skin_;
};

}  // namespace

PopoverController::PopoverController(ViewControllerPtr content) : content_(std::move(content)) {}

PopoverController::~PopoverController() {
    // The window's view tree also holds the overlay, so it would stay on screen after the
    // controller was gone. The content gets no appearance calls on this path.
    if (overlay_) overlay_->removeFromSuperview();
}

void PopoverController::presentPopoverFromRect(const Rect& rect, View& view,
                                               unsigned arrowDirections, bool animated) {
    Window* w = view.window();
    if (!w || !content_) {
        RC_LOGW("ui: popover shown from a view outside a window");
        return;
    }
    // Presenting again replaces the popover that is up, without telling the delegate.
    if (overlay_) dismissPopoverAnimated(false);
    // From here on all positions are in window coordinates, which the panel's frame can use
    // because the overlay fills the window's bounds.
    const Rect r = view.convertRectToView(rect, w);
    const Rect wb = w->bounds();
    const double a = kArrowHeight, f = kFrame, hw = kArrowWidth / 2;
    // The system keeps a popover short of the screen's edges and below the
    // status bar.
    const double top = w->statusBarFrame().maxY() + kScreenMargin;
    const Rect area{kScreenMargin, top, wb.size.width - 2 * kScreenMargin,
                    wb.size.height - top - kScreenMargin};
    // The outer size without the arrow: content of 320 by 480 gives 336 by 496.
    double pw = contentSize_.width + 2 * f, ph = contentSize_.height + 2 * f;
    // Room on each side of the rectangle, tried in UIKit's order.
    struct Option {
        PopoverArrowDirection dir;
        double room, need;
    };
    // The direction is the arrow's, so the popover lies on the opposite side: an up arrow means it
    // hangs below the rectangle. The arrow's height counts towards the need, here 496 + 13 = 509
    // for up or down.
    const Option options[] = {
        {PopoverArrowDirectionUp, area.maxY() - r.maxY(), ph + a},
        {PopoverArrowDirectionDown, r.minY() - area.minY(), ph + a},
        {PopoverArrowDirectionLeft, area.maxX() - r.maxX(), pw + a},
        {PopoverArrowDirectionRight, r.minX() - area.minX(), pw + a},
    };
    arrow_ = PopoverArrowDirectionUnknown;
    double best = -1, bestRoom = 0;
    PopoverArrowDirection bestDir = PopoverArrowDirectionUp;
    for (const Option& o : options) {
        if (!(arrowDirections & o.dir)) continue;
        // The first permitted side with enough room wins, even if a later one has more.
        if (o.room >= o.need) {
            arrow_ = o.dir;
            break;
        }
        // Remembers the roomiest side in case none fits. If no permitted side has room above -1,
        // the up arrow with room 0 stays.
        if (o.room > best) best = o.room, bestDir = o.dir, bestRoom = o.room;
    }
    // Where the permitted side is short of room, the popover is made
    // smaller along it, as the system does, rather than leave the screen.
    if (arrow_ == PopoverArrowDirectionUnknown) {
        arrow_ = bestDir;
        // Room for the frame, both rounded corners and the arrow's base: 2 x (8 + 10 + 13) = 62.
        // With 370 points of room above the rectangle, a down arrow gives a height of 370 - 13 =
        // 357.
        const double least = 2 * (f + kCornerRadius + hw);
        if (arrow_ == PopoverArrowDirectionUp || arrow_ == PopoverArrowDirectionDown)
            ph = std::max(least, bestRoom - a);
        else
            pw = std::max(least, bestRoom - a);
    }
    // Capping the size to the area also keeps the clamps below valid, as their upper bound can
    // then not fall under the lower one.
    pw = std::min(pw, area.width());
    ph = std::min(ph, area.height());
    const double midX = r.origin.x + r.size.width / 2, midY = r.origin.y + r.size.height / 2;
    Rect frame;
    Point tip;
    auto clampX = [&](double x) { return std::clamp(x, area.minX(), area.maxX() - pw); };
    auto clampY = [&](double y) { return std::clamp(y, area.minY(), area.maxY() - ph); };
    // The arrow leaves from the straight part of its edge, clear of the
    // rounded corners.
    auto alongEdge = [&](double t, double length) {
        // On an edge 336 long the tip stays between 23 and 313. On an edge shorter than 46 the
        // inner max joins both bounds at 23.
        return std::clamp(t, kCornerRadius + hw,
                          std::max(kCornerRadius + hw, length - kCornerRadius - hw));
    };
    // In the panel's own coordinates; an up or left arrow takes the strip before the body, so the
    // content is shifted by its height further down.
    Rect content{f, f, pw - 2 * f, ph - 2 * f};
    if (arrow_ == PopoverArrowDirectionUp || arrow_ == PopoverArrowDirectionDown) {
        const bool up = arrow_ == PopoverArrowDirectionUp;
        // Centred on the rectangle, then pushed back into the area. For midX = 50 and a width of
        // 336, -118 becomes 10, and the tip goes to 50 - 10 = 40 so that it still points at the
        // middle.
        const double x = clampX(midX - pw / 2);
        // The tip touches the rectangle: for an up arrow the frame's top is the rectangle's bottom
        // edge, for a down arrow the frame's bottom is its top edge.
        const double y = up ? r.origin.y + r.size.height : r.origin.y - ph - a;
        frame = {x, y, pw, ph + a};
        tip = {alongEdge(midX - x, pw), up ? 0 : ph + a};
        if (up) content.origin.y += a;
    } else {
        const bool left = arrow_ == PopoverArrowDirectionLeft;
        const double y = clampY(midY - ph / 2);
        const double x = left ? r.origin.x + r.size.width : r.origin.x - pw - a;
        frame = {x, y, pw + a, ph};
        tip = {left ? 0 : pw + a, alongEdge(midY - y, ph)};
        if (left) content.origin.x += a;
    }
    // The controller must be owned by a shared_ptr: otherwise the overlay's owner is empty and
    // taps outside do nothing.
    overlay_ = std::make_shared<PopoverOverlay>(wb, weak_from_this());
    panel_ = std::make_shared<PopoverPanel>(frame, arrow_, tip, background_);
    const ViewPtr& cv = content_->view();
    cv->setFrame(content);
    cv->setClipsToBounds(true);
    panel_->addSubview(cv);
    overlay_->addSubview(panel_);
    w->addSubview(overlay_);
    // Set before the appearance calls and cleared after them on dismissal, so the link to the
    // popover holds throughout both.
    content_->popover_ = weak_from_this();
    content_->beginAppearance(true, animated);
    content_->endAppearance();
}

// Does nothing when no popover is up. The flag is only passed to the content's appearance call;
// the views are removed at once either way.
void PopoverController::dismissPopoverAnimated(bool animated) {
    if (!overlay_) return;
    content_->beginAppearance(false, animated);
    // Takes the content's view out of the panel so that it does not remain a child of it; the
    // check avoids asking for a view that is not loaded.
    if (content_->isViewLoaded()) content_->view()->removeFromSuperview();
    overlay_->removeFromSuperview();
    overlay_.reset();
    panel_.reset();
    content_->endAppearance();
    content_->popover_.reset();
}

// The result says whether the view was an overlay, not whether the popover closed: it is true even
// if the delegate refuses or the owner is gone.
bool PopoverController::closeByOverlay(const View& view) {
    const auto* overlay = dynamic_cast<const PopoverOverlay*>(&view);
    if (!overlay) return false;
    if (auto owner = overlay->owner()) owner->tappedOutside();
    return true;
}

void PopoverController::tappedOutside() {
    // The delegate may release its last reference to the controller in either callback, and
    // members are still used after the first.
    auto self = shared_from_this();
    auto d = delegate_.lock();
    if (d && !d->popoverControllerShouldDismissPopover(*this)) return;
    dismissPopoverAnimated(true);
    // Told last, when the overlay is gone and isPopoverVisible() is false, so the delegate can
    // present again from here.
    if (d) d->popoverControllerDidDismissPopover(*this);
}

}  // namespace ui
