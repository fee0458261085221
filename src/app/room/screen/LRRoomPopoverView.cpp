/*
 * Shows a content controller in a system popover and reports its dismissal to one listener with
 * the tag. Each presentation closes the previous popover and wraps the same content in a new
 * container, which fits and centres it. Size, tint and arrow direction are read at that moment, so
 * later changes wait for the next presentation.
 */
#include "app/room/screen/LRRoomPopoverView.h"

#include <algorithm>

#include "app/widgets/LRImageCategory.h"
#include "platform/foundation/MainThread.h"
#include "platform/ui/View.h"

namespace {

// Holds the content's view centred in a clear view of the content size and
// passes the appearance calls on to the content.
class LRRoomPopoverContainer : public ui::ViewController {
  public:
    LRRoomPopoverContainer(ui::ViewControllerPtr content, ui::Size size)
        : content_(std::move(content)), size_(size) {}
    const char* className() const override { return "LRRoomPopoverContainer"; }
    void loadView() override {
        auto v = std::make_shared<ui::View>(ui::Rect{0, 0, size_.width, size_.height});
        v->setBackgroundColor(gfx::Color::clear());
        const ui::ViewPtr& cv = content_->view();
        ui::Size s = cv->frame().size;
        // Width and height are fitted separately. A 775 x 244 view in 795 x 280 keeps its size and
        // lands at (10, 18); a missing or too large side becomes the full one.
        if (s.width <= 0 || s.width > size_.width) s.width = size_.width;
        if (s.height <= 0 || s.height > size_.height) s.height = size_.height;
        cv->setFrame(
            {(size_.width - s.width) / 2, (size_.height - s.height) / 2, s.width, s.height});
        v->addSubview(cv);
        setView(v);
    }
    ui::ViewController* appearanceChild() const override { return content_.get(); }

  private:
    ui::ViewControllerPtr content_;
    ui::Size size_;
};

}  // namespace

LRRoomPopoverView::LRRoomPopoverView(ui::ViewControllerPtr content)
    : content_(std::move(content)) {}

LRRoomPopoverView::~LRRoomPopoverView() {
    if (popover_) {
        // Cleared before the dismissal, as a callback now would call shared_from_this on an object
        // being destroyed.
        popover_->setDelegate(nullptr);
        popover_->dismissPopoverAnimated(false);
    }
}

void LRRoomPopoverView::presentPopoverFromView(ui::View& view) {
    RC_CHECK_MAIN_THREAD();
    if (!content_) return;
    if (popover_) {
        popover_->setDelegate(nullptr);
        popover_->dismissPopoverAnimated(false);
    }
    popover_ = std::make_shared<ui::PopoverController>(
        std::make_shared<LRRoomPopoverContainer>(content_, contentSize_));
    popover_->setPopoverContentSize(contentSize_);
    if (tint_ == kRoomTint)
        popover_->setBackgroundImage(LRImageCategory::imageWithName(kRoomSkin, "png"));
    // shared_from_this needs this object to be owned by a shared_ptr already.
    popover_->setDelegate(shared_from_this());
    popover_->presentPopoverFromRect(view.bounds(), view, arrowDirection_, true);
}

void LRRoomPopoverView::dismissPopoverAnimated(bool animated) {
    if (popover_) popover_->dismissPopoverAnimated(animated);
}

bool LRRoomPopoverView::isPopoverVisible() const {
    return popover_ && popover_->isPopoverVisible();
}

void LRRoomPopoverView::popoverControllerDidDismissPopover(ui::PopoverController&) {
    // Keeps the object alive should the listener drop its last owner.
    auto self = shared_from_this();
    if (didDismiss_) didDismiss_(tag_);
}
