// The chat input bar's flower list and gift picker in the popover view, the
// picker's closing after a gift went out, and the results of gifts and of
// saving a picture.
#include "app/room/screen/LRRoomFlowerListViewController.h"
#include "app/room/screen/LRRoomPopoverView.h"
#include "app/room/screen/LRRoomViewController.h"
#include "app/room/screen/LRSendGiftViewController.h"
#include "app/router/LRViewUitily.h"
#include "model/items/LRUserItem.h"
#include "platform/foundation/StringsTable.h"
#include "platform/ui/Button.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/TextField.h"

namespace {

using platform::localizedString;

// Equal to the flower list's own view frame, 180 by 230; the two should change together.
const ui::Size kFlowerPopoverSize{180, 230};
const ui::Size kGiftPopoverSize{795, 280};
constexpr double kGiftAfterKeyboardSeconds = 0.3;
constexpr const char* kGiftPartKey = "sendGiftActionPart";
constexpr double kGiftTipDistance = 150;
constexpr int kGiftResultSent = 1, kGiftResultBalanceLow = 15;

}  // namespace

void LRRoomViewController::sendFlowerAction(ui::Button& sender) {
    hideChatTextKeyBroad();
    // With no current user the target is 0, and the list still opens.
    const int64_t target = currentUserItem_ ? currentUserItem_->ID.get() : 0;
    // The list is built once and kept between openings, so the constructor's target would go
    // stale. setUserID below gives it the present one each time.
    if (!roomFlowerListviewController_)
        roomFlowerListviewController_ =
            std::make_shared<LRRoomFlowerListViewController>(target, roomEnv_, environment());
    roomFlowerListviewController_->setUserID(target);
    // A popover about to be replaced loses its callback first. Otherwise its late dismissal could
    // run viewWillAppear while the new list is showing.
    if (fpPopoverController_) fpPopoverController_->setDidDismiss({});
    // No tag is set on this popover, unlike the gift picker's, and by that tag removeGiftView
    // tells the two apart.
    fpPopoverController_ = std::make_shared<LRRoomPopoverView>(roomFlowerListviewController_);
    fpPopoverController_->setTint(LRRoomPopoverView::kRoomTint);
    fpPopoverController_->setContentSize(kFlowerPopoverSize);
    fpPopoverController_->setArrowDirection(ui::PopoverArrowDirectionDown);
    // Closed by a tap outside, the list gives the managers' roles back.
    std::weak_ptr<LRRoomViewController> self = weakRoom();
    fpPopoverController_->setDidDismiss([self](int) {
        if (auto s = self.lock()) s->viewWillAppear(false);
    });
    fpPopoverController_->presentPopoverFromView(sender);
}

void LRRoomViewController::sendGiftAction(ui::Button& sender) {
    isShowGiftView_ = true;
    // With the keyboard up, the picker waits for it to close: 0.3 * 1000 gives a delay of 300
    // milliseconds. With the keyboard down, it opens in the same call.
    if (chatTextField_ && chatTextField_->isFirstResponder()) {
        hideChatTextKeyBroad();
        // Held weakly for the delay: if the button or the screen is gone when the timer fires,
        // nothing opens.
        pendingGiftButton_ = std::static_pointer_cast<ui::Button>(sender.shared_from_this());
        std::weak_ptr<LRRoomViewController> self = weakRoom();
        ui::mainLoop().performAfter(this, kGiftPartKey,
                                    static_cast<int64_t>(kGiftAfterKeyboardSeconds * 1000), [self] {
                                        auto s = self.lock();
                                        auto b = s ? s->pendingGiftButton_.lock() : nullptr;
                                        if (b) s->sendGiftActionPart(*b);
                                    });
        return;
    }
    sendGiftActionPart(sender);
}

void LRRoomViewController::sendGiftActionPart(ui::Button& sender) {
    // An existing picker is used again, so setUserItem below has to run on both paths to point it
    // at the present user.
    if (!sendGiftViewController_) {
        sendGiftViewController_ =
            std::make_shared<LRSendGiftViewController>(currentUserItem_, roomEnv_, environment());
        sendGiftViewController_->view()->setBackgroundColor(gfx::Color::clear());
    }
    sendGiftViewController_->setUserItem(currentUserItem_);
    if (fpPopoverController_) fpPopoverController_->setDidDismiss({});
    fpPopoverController_ = std::make_shared<LRRoomPopoverView>(sendGiftViewController_);
    fpPopoverController_->setTint(LRRoomPopoverView::kRoomTint);
    fpPopoverController_->setContentSize(kGiftPopoverSize);
    fpPopoverController_->setArrowDirection(ui::PopoverArrowDirectionDown);
    // The tag comes back in the dismissal callback, where popoverViewDidDismiss uses it to release
    // the picker.
    fpPopoverController_->setTag(kGiftPopoverTag);
    std::weak_ptr<LRRoomViewController> self = weakRoom();
    fpPopoverController_->setDidDismiss([self](int tag) {
        if (auto s = self.lock()) s->popoverViewDidDismiss(tag);
    });
    fpPopoverController_->presentPopoverFromView(sender);
}

void LRRoomViewController::removeGiftView() {
    // The tag test leaves an open flower list alone; the page change below happens either way.
    if (fpPopoverController_ && fpPopoverController_->tag() == kGiftPopoverTag) {
        fpPopoverController_->dismissPopoverAnimated(true);
        fpPopoverController_->setDidDismiss({});
        fpPopoverController_.reset();
        // The picker held the managers' roles while shown; the gift's result
        // is the screen's.
        viewWillAppear(false);
    }
    // Ends on the private chat page with fresh content. The two branches are needed because
    // switchWithIndex ignores the page that is already current.
    if (currentSwitchActionIndex_ != kPrivateChatPage)
        switchWithIndex(kPrivateChatPage);
    else
        refresh();
}

void LRRoomViewController::OnSendGiftResult(int result) {
    // Success closes whatever popover is open and refreshes the list if private chat is showing. A
    // low balance, code 15, and any other failure leave the popover open, so the user can choose
    // again.
    if (result == kGiftResultSent) {
        addTipView(localizedString("ERROR_SEND_GIFT__SUC", "礼物发送成功！"), kGiftTipDistance);
        if (fpPopoverController_) fpPopoverController_->dismissPopoverAnimated(true);
        if (currentSwitchActionIndex_ == kPrivateChatPage) refresh();
    } else if (result == kGiftResultBalanceLow) {
        roomEnv_->router().balanceNoEnoughAlert();
    } else {
        addTipView(localizedString("ERROR_SEND_LOUD_SPEAKER_FAIL", "发送失败，请重试！"),
                   kGiftTipDistance);
    }
}

void LRRoomViewController::OnGetGiftListSuc() {
    // The catalogue's arrival would refresh a gift view placed on the screen
    // itself (tag kSendGiftViewTag); the picker lives in the popover view and
    // reads the catalogue when it is built, so there is nothing to refresh.
}

void LRRoomViewController::savePhotosAlbumSuc(bool saved) {
    // Despite the name, this is called for failure too; the flag picks the tip.
    if (saved)
        addTipView(localizedString("SAVE_PHOTO_SUS", "保存成功！"));
    else
        addTipView(localizedString("SAVE_PHOTO_ERR", "保存失败，请您重新尝试！"));
}
