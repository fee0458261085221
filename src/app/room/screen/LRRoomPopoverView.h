// The popover view of the chat input bar (chat targets, flowers, gifts): a
// popover whose panel wears the skin of its tint (kRoomTint draws
// "BG_room_pop.png"; any other tint the platform's dark frame), carries a
// tag, and tells one listener when a tap outside closed it. A content view
// smaller than the content size stands centred in it (the gift picker's
// 775 x 244 panel in its 795 x 280 popover); one of that size or without a
// size fills it.
//
// Thread: the main thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/PopoverController.h"

class LRRoomPopoverView : public ui::PopoverControllerDelegate,
                          public std::enable_shared_from_this<LRRoomPopoverView> {
  public:
    static constexpr int kRoomTint = 4;
    static constexpr const char* kRoomSkin = "BG_room_pop";

    explicit LRRoomPopoverView(ui::ViewControllerPtr content);
    ~LRRoomPopoverView() override;

    const ui::ViewControllerPtr& contentViewController() const { return content_; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    int tint() const { return tint_; }
    void setTint(int tint) { tint_ = tint; }
    ui::Size contentSize() const { return contentSize_; }
    void setContentSize(ui::Size size) { contentSize_ = size; }
    unsigned arrowDirection() const { return arrowDirection_; }
    void setArrowDirection(unsigned directions) { arrowDirection_ = directions; }
    // The listener of a close by a tap outside (the popover view's delegate);
    // an empty function clears it. Not sent for dismissPopoverAnimated.
    void setDidDismiss(std::function<void(int tag)> listener) { didDismiss_ = std::move(listener); }
    bool hasDelegate() const { return static_cast<bool>(didDismiss_); }

    // Presents from the view's bounds, animated.
    void presentPopoverFromView(ui::View& view);
    void dismissPopoverAnimated(bool animated);
    bool isPopoverVisible() const;
    // The system popover underneath (null before the first presentation).
    const ui::PopoverControllerPtr& popover() const { return popover_; }

    void popoverControllerDidDismissPopover(ui::PopoverController& popover) override;

  private:
    ui::ViewControllerPtr content_;
    int tag_ = 0;
    int tint_ = kRoomTint;
    ui::Size contentSize_{320, 480};
    unsigned arrowDirection_ = ui::PopoverArrowDirectionDown;
    std::function<void(int)> didDismiss_;
    ui::PopoverControllerPtr popover_;
};
