// The tool bar's search field: a dark cover under the tool bar while it is
// edited, the search key opening the search popover (a room list made
// through the screen registry) or searching again in it, and the end of
// editing closing both.
#include "app/hall/screen/LRHallLayout.h"
#include "app/hall/screen/LRHallSearchResults.h"
#include "app/hall/screen/LRHallViewController.h"
#include "app/router/LRScreenRegistry.h"
#include "app/router/LRViewUitily.h"
#include "app/widgets/LRCoverView.h"
#include "platform/foundation/Log.h"

namespace L = hall::layout;

bool LRHallViewController::textFieldShouldBeginEditing(ui::TextField&) {
    const ui::Rect b = view()->bounds();
    // Below the tool bar and the status bar over it (systems from 7.0 on).
    const double y = router().getSystemVersion() >= 7.0f ? L::kSearchCoverY : L::kToolBar.height();
    if (!view()->viewWithTag(L::kSearchCoverTag)) {
        auto cover = std::make_shared<LRCoverView>(ui::Rect{0, y, b.width(), b.height()});
        cover->setBackgroundColor(gfx::Color::blackColor());
        cover->setAlpha(L::kSearchCoverAlpha);
        cover->setTag(L::kSearchCoverTag);
        cover->setDelegate(sharedHall());
        view()->addSubview(cover);
    }
    return true;
}

void LRHallViewController::coverViewTap(LRCoverView& cover) {
    if (cover.tag() == L::kSearchCoverTag) endSearchEditing();
    // The my page closes itself; its stand-in, which cannot, closes on a tap
    // beside it.
    if (cover.tag() == L::kMyPageCoverTag && myViewController_ &&
        router().registry().isStandIn(LRScreenId::MyPage))
        removeMyView();
}

void LRHallViewController::endSearchEditing() {
    if (!searchTextField_) return;
    if (searchTextField_->isFirstResponder()) searchTextField_->resignFirstResponder();
    // A field that does not tell its delegate of the end of editing leaves
    // the cover up: the end is run here then (it does nothing twice).
    if (view()->viewWithTag(L::kSearchCoverTag)) textFieldDidEndEditing(*searchTextField_);
}

bool LRHallViewController::textFieldShouldReturn(ui::TextField& field) {
    const std::string typed = field.text();
    if (typed.empty()) {
        addTipView(text("LRNewMediaViewController27", "对不起,没有符合您的搜索结果"),
                   L::kEmptySearchTipY);
        return false;
    }
    if (roomListPopoverController_ && roomListPopoverController_->isPopoverVisible()) {
        if (auto list = std::dynamic_pointer_cast<LRHallSearchResults>(
                roomListPopoverController_->contentViewController())) {
            list->setSearchString(typed);
            list->refresh();
        }
        return false;
    }
    LRScreenRequest request;
    request.searchString = typed;
    auto list = router().registry().make(LRScreenId::RoomList, request);
    if (!list) return false;
    list->view()->setFrame(L::kSearchListFrame);
    if (auto results = std::dynamic_pointer_cast<LRHallSearchResults>(list)) {
        if (auto table = results->tableView()) {
            ui::Rect f = table->frame();
            f.size.height = L::kSearchTableHeight;
            table->setFrame(f);
        }
    }
    auto popover = std::make_shared<ui::PopoverController>(list);
    popover->setDelegate(sharedHall());
    popover->setPopoverContentSize(L::kSearchPopoverSize);
    roomListPopoverController_ = popover;
    popover->presentPopoverFromRect(field.bounds(), field, ui::PopoverArrowDirectionUp, true);
    return false;
}

void LRHallViewController::textFieldDidEndEditing(ui::TextField& field) {
    if (auto cover = view()->viewWithTag(L::kSearchCoverTag); cover && cover != view())
        cover->removeFromSuperview();
    field.setText("");
    if (roomListPopoverController_ && roomListPopoverController_->isPopoverVisible()) {
        auto popover = std::move(roomListPopoverController_);
        popover->dismissPopoverAnimated(true);
        viewWillAppear(false);
    }
}

void LRHallViewController::popoverControllerDidDismissPopover(ui::PopoverController& popover) {
    viewWillAppear(false);
    if (&popover == roomListPopoverController_.get()) {
        roomListPopoverController_.reset();
        endSearchEditing();
    } else if (&popover == activityCenterPopoverController_.get()) {
        activityCenterPopoverController_.reset();
    } else if (&popover == recharegPopoverController_.get()) {
        recharegPopoverController_.reset();
    } else if (&popover == recommentAppPopoverController_.get()) {
        recommentAppPopoverController_.reset();
    }
}
