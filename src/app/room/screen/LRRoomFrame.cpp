// The screen's view tree, its page switch, the background taps, appearance
// and the application's life-cycle, back, and popover dismissal.
#include <string>

#include "app/base/LRNavigationController.h"
#include "app/room/screen/LRRoomViewController.h"
#include "app/widgets/LRImageCategory.h"
#include "app/widgets/UIBadgeView.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"

namespace {

using ui::Rect;

// The keyboard's notices.
constexpr const char* kKeyboardWillShow = "UIKeyboardWillShowNotification";
constexpr const char* kKeyboardWillHide = "UIKeyboardWillHideNotification";
constexpr const char* kNewPrivateMessage = "newPrivateMessage";

// Page button i of the switch column, inside the column.
Rect pageButtonFrame(int i) {
    // Button 0 starts at y = 22 and button 3 at 22 + 74 * 3 = 244; a side of 44 leaves 30 points
    // between neighbours.
    constexpr double kButtonX = 13, kFirstY = 22, kStep = 74, kSide = 44;
    return {kButtonX, kFirstY + kStep * i, kSide, kSide};
}

// In the button's own coordinates: the badge spans x 30 to 70, so it reaches 26 points past the
// right edge of the 44-point button.
const Rect kBadgeFrame{30, 0, 40, 20};

// Page 2 gives "Icon_room_switch_selected2" when selected and "Icon_room_switch2" otherwise, so
// the picture names must follow the page numbers.
std::string switchImageName(int page, bool selected) {
    return std::string(selected ? "Icon_room_switch_selected" : "Icon_room_switch") +
           std::to_string(page);
}

}  // namespace

// ---- the view tree ------------------------------------------------------------------------

void LRRoomViewController::loadView() {
    RC_CHECK_THREAD(thread_);
    auto root = std::make_shared<ui::View>(kScreenFrame);
    setView(root);

    auto background = std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("BG_room"));
    background->setFrame(kScreenFrame);
    background->setBackgroundColor(gfx::Color::blackColor());
    background->setUserInteractionEnabled(true);
    root->addSubview(background);

    // Later subviews lie on top, so the order of the addSubview calls is the layering. This clear
    // view sits above the background but below the content picture and the switch column, and so
    // takes the taps that land beside them.
    auto catcher = std::make_shared<ui::View>(root->frame());
    catcher->setBackgroundColor(gfx::Color::clear());
    // The controller owns the view tree and the tree owns the recognizer, so a strong pointer in
    // the callbacks would form a cycle and keep the screen alive. The notification callbacks below
    // use the same weak pointer.
    std::weak_ptr<LRRoomViewController> self = weakRoom();
    auto tap = std::make_shared<ui::TapGestureRecognizer>([self](ui::GestureRecognizer& g) {
        if (auto s = self.lock()) s->homeViewTap(g);
    });
    tap->numberOfTapsRequired = 1;
    tap->numberOfTouchesRequired = 1;
    catcher->addGestureRecognizer(tap);
    root->addSubview(catcher);

    auto content = std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("BG_room_chat"));
    content->setFrame(kContentBackgroundFrame);
    root->addSubview(content);

    buildSwitchColumn();
    // The first page is built directly, because switchWithIndex returns at once for an index that
    // is already current.
    setupotherAPPView();

    auto& center = env_->notifications();
    center.addObserver(this, kKeyboardWillShow, [self](const platform::Notification& n) {
        if (auto s = self.lock()) s->keyboardWillShow(n);
    });
    center.addObserver(this, kKeyboardWillHide, [self](const platform::Notification& n) {
        if (auto s = self.lock()) s->keyboardWillHide(n);
    });
    observing_ = true;
}

// Each button's tag is kPageButtonTag plus its page number. switchAction subtracts the base to get
// the page back, and switchWithIndex adds it to find the buttons to repaint.
void LRRoomViewController::buildSwitchColumn() {
    auto column = std::make_shared<ui::View>(kSwitchColumnFrame);
    column->setTag(kSwitchColumnTag);
    column->setBackgroundColor(gfx::Color::clear());
    for (int i = 0; i < kPageCount; ++i) {
        auto button = std::make_shared<ui::Button>(pageButtonFrame(i));
        button->setTag(kPageButtonTag + i);
        button->setBackgroundColor(gfx::Color::clear());
        // The first page shown is page 3.
        button->setBackgroundImage(
            LRImageCategory::imageWithName(switchImageName(i, i == currentSwitchActionIndex_)),
            ui::ControlStateNormal);
        addTouchUp(*button, &LRRoomViewController::switchAction);
        column->addSubview(button);
        // The unread badge hangs on the private chat button. It is updated once here so that it
        // starts from the present state, without waiting for the next newPrivateMessage notice.
        if (i == kPrivateChatPage) {
            unreadNumBadgeView_ = std::make_shared<UIBadgeView>(kBadgeFrame);
            unreadNumBadgeView_->setBadgeColor(gfx::Color::redColor());
            button->addSubview(unreadNumBadgeView_);
            updateBadgeView();
        }
    }
    view()->addSubview(column);
}

void LRRoomViewController::viewDidLoad() {
    LRRoomBaseViewController::viewDidLoad();
    std::weak_ptr<LRRoomViewController> self = weakRoom();
    env_->notifications().addObserver(this, kNewPrivateMessage,
                                      [self](const platform::Notification& n) {
                                          if (auto s = self.lock()) s->updateBadgeViewNot(n);
                                      });
    observing_ = true;
}

// ---- page switch ------------------------------------------------------------------------------

void LRRoomViewController::switchWithIndex(int index) {
    RC_CHECK_THREAD(thread_);
    // Asking for the current page does nothing, so its views are not torn down and rebuilt. A
    // caller that wants fresh content on the same page must call refresh itself, as removeGiftView
    // does.
    if (index == currentSwitchActionIndex_) return;
    // The views of all pages are taken away, whichever one was showing, so the switch needs no
    // record of what the old page had built. This has to come before the setup calls below, which
    // put up the new page.
    removeViewWithTag(kChatToolViewTag);
    removeViewWithTag(kPrivateChatPageTag);
    removeUserListView();
    removeToolView();
    removeViewWithTag(kPublicChatPageTag);
    removeViewWithTag(kOtherAppsPageTag);

    if (auto column = view()->viewWithTag(kSwitchColumnTag)) {
        // Runs while currentSwitchActionIndex_ still holds the old page. Going from page 3 to page
        // 1 gives button 3 "Icon_room_switch3" and button 1 "Icon_room_switch_selected1". A tag
        // with no button behind it is skipped.
        auto paint = [&](int tag, bool selected) {
            if (auto b = std::dynamic_pointer_cast<ui::Button>(column->viewWithTag(tag)))
                b->setBackgroundImage(LRImageCategory::imageWithName(
                                          switchImageName(b->tag() - kPageButtonTag, selected)),
                                      ui::ControlStateNormal);
        };
        paint(currentSwitchActionIndex_ + kPageButtonTag, false);
        paint(index + kPageButtonTag, true);
    }

    // Stored before the page is built, so that whatever the setup and refresh calls run already
    // sees the new page. The two chat pages then open at the bottom of their list, the user list
    // at the top.
    currentSwitchActionIndex_ = index;
    switch (index) {
        case kPublicChatPage:
            setupPublicChatView();
            refresh();
            tableScrollPositionBottom(true);
            break;
        case kPrivateChatPage:
            setupRecentView();
            refresh();
            tableScrollPositionBottom(true);
            break;
        case kUserListPage:
            setupUserListView();
            // The shared table comes from another page's rows and offset.
            if (publicChatListTableView_) {
                publicChatListTableView_->reloadData();
                publicChatListTableView_->setContentOffset({0, 0});
            }
            break;
        case kOtherAppsPage:
            setupotherAPPView();
            break;
        default:
            break;  // no page
    }
}

void LRRoomViewController::switchAction(ui::Button& sender) {
    // The reverse of the tagging in buildSwitchColumn: a tag of kPageButtonTag + 2 means page 2.
    const int index = sender.tag() - kPageButtonTag;
    if (index == currentSwitchActionIndex_) return;
    switchWithIndex(index);
}

// ---- background taps ------------------------------------------------------------------------

void LRRoomViewController::homeViewTap(ui::GestureRecognizer&) {
    homeViewTapPart();
}

void LRRoomViewController::homeViewTapPart() {
    RC_CHECK_THREAD(thread_);
    // The chat keyboard closes and the tap goes on to the title bar; the
    // search keyboard closes and that is all.
    if (chatTextField_ && chatTextField_->isFirstResponder()) hideChatTextKeyBroad();
    if (searchTextField_ && searchTextField_->isFirstResponder()) {
        searchTextField_->resignFirstResponder();
        return;
    }
    // The title bar's presence in the view tree is itself the state, so a tap toggles it without a
    // separate flag: present, it is removed; absent, it is shown.
    if (view()->viewWithTag(kToolViewTag))
        removeToolView();
    else
        showToolView();
}

bool LRRoomViewController::gestureRecognizer(ui::GestureRecognizer&, const ui::Touch& touch) {
    // A button's own title and picture count as the button.
    for (ui::ViewPtr v = touch.view.lock(); v; v = v->superview())
        if (dynamic_cast<ui::Button*>(v.get())) return false;
    return true;
}

// ---- back ------------------------------------------------------------------------------------

void LRRoomViewController::backAction() {
    // Leaves the room before the pop takes the screen off the stack. Without a navigation
    // controller the logout still takes place.
    roomEnv_->LogOutRoom();
    if (auto nav = navigationController()) nav->popToRootViewControllerAnimated(true);
}

// ---- appearance and the application's life-cycle ---------------------------------------

void LRRoomViewController::viewWillAppear(bool animated) {
    // Besides the usual appearance, this is called by hand after popovers close, so that the base
    // class step runs again. Anything added here must therefore bear being repeated while the
    // screen is already visible.
    LRRoomBaseViewController::viewWillAppear(animated);
    if (auto nav = navigationController()) nav->setNavigationBarHidden(true, false);
}

void LRRoomViewController::viewDidAppear(bool animated) {
    LRRoomBaseViewController::viewDidAppear(animated);
    // Video is let through after kVideoGateSeconds and not at once. The step sits here and not in
    // viewWillAppear, so closing a popover does not start the delay again.
    performAfter(kOpenShouldPlayVideoKey, kVideoGateSeconds,
                 &LRRoomViewController::openShouldPlayVideo);
    roomEnv_->setMediaDelegate(sharedRoom());
    if (auto nav = navigationController()) nav->setNavigationBarHidden(true, false);
    showToolView();
}

void LRRoomViewController::viewWillDisappear(bool animated) {
    LRRoomBaseViewController::viewWillDisappear(animated);
    // Undoes what the visible screen had set going: video is shut off and the pending removal of
    // the title bar is cancelled. The status bar belongs to the whole application, so it is shown
    // again for the next screen.
    closeShouldPlayVideo();
    cancelRemoveToolView();
    ui::Application::shared().setStatusBarHidden(false);
    if (popoverControllerRoom_) popoverControllerRoom_->dismissPopoverAnimated(false);
}

void LRRoomViewController::OnApplicationWillResignActive() {
    LRRoomBaseViewController::OnApplicationWillResignActive();
    closeShouldPlayVideo();
}

void LRRoomViewController::OnApplicationDidEnterBackground() {
    LRRoomBaseViewController::OnApplicationDidEnterBackground();
    // Going to the background normally follows resigning active, so the video is closed twice in a
    // row and closeShouldPlayVideo has to tolerate that.
    closeShouldPlayVideo();
}

void LRRoomViewController::OnApplicationWillEnterForeground() {
    LRRoomBaseViewController::OnApplicationWillEnterForeground();
    // Opened at once here, unlike the delayed opening in viewDidAppear.
    openShouldPlayVideo();
}

// ---- popover dismissal ----------------------------------------------------------------------

void LRRoomViewController::popoverControllerDidDismissPopover(ui::PopoverController& popover) {
    // Popover contents take the managers' roles while shown: take them back.
    viewWillAppear(false);
    // One delegate method serves two popovers, told apart by address. The delegate is cleared
    // before the pointer is dropped, so a popover that someone else still holds no longer reports
    // here. The reference may dangle after the reset and must not be used again.
    if (searchUserListPopoverController_ && &popover == searchUserListPopoverController_.get()) {
        searchUserListPopoverController_->setDelegate(nullptr);
        searchUserListPopoverController_.reset();
    } else if (popoverControllerRoom_ && &popover == popoverControllerRoom_.get()) {
        removeToolView();
        popoverControllerRoom_->setDelegate(nullptr);
        popoverControllerRoom_.reset();
    }
}

void LRRoomViewController::popoverViewDidDismiss(int tag) {
    // Dropping the picker makes sendGiftActionPart build a new one at the next opening. Other tags
    // keep their objects but still run viewWillAppear below.
    if (tag == kGiftPopoverTag) {
        sendGiftViewController_.reset();
        fpPopoverController_.reset();
    }
    viewWillAppear(false);
}
