/*
 * Makes and ends the room screen and holds the helpers its other regions build on: page views,
 * delayed steps, button actions and access to the current room. Delayed steps and button actions
 * capture the screen weakly and lock it when they fire, so a late one does nothing once the screen
 * is gone. The destructor cuts the ties from timers, notifications, popovers and the tap
 * recognizer first, and empties the mic tile table last.
 */
#include "app/room/screen/LRRoomViewController.h"

#include "app/room/messages/LRPublicMessageCell.h"
#include "app/room/messages/LRShowPublicMessageView.h"
#include "app/widgets/MYShowBoxScrollView.h"
#include "app/widgets/UIBadgeView.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/items/LRUserItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

LRRoomViewController::LRRoomViewController(std::shared_ptr<LRRoomScreenEnvironment> roomEnv,
                                           std::shared_ptr<LRBaseEnvironment> env)
    : LRRoomBaseViewController(std::move(roomEnv), std::move(env)) {
    // The constructing thread becomes the one performAfter checks its callers against.
    thread_.bindToCurrent();
}

LRRoomViewController::~LRRoomViewController() {
    // Pending steps are filed under the raw this pointer, so they must go while that address still
    // belongs to this screen.
    ui::mainLoop().cancelAllPerforms(this);
    if (observing_) env_->notifications().removeObserver(this);
    // The views and popovers the screen owns forget it before they go; the
    // managers hold the screen weakly and skip it from now on.
    if (popoverControllerRoom_) {
        // The delegate goes first, so a dismissal below cannot call back into a half-destroyed
        // screen.
        popoverControllerRoom_->setDelegate(nullptr);
        if (popoverControllerRoom_->isPopoverVisible())
            popoverControllerRoom_->dismissPopoverAnimated(false);
    }
    if (searchUserListPopoverController_) {
        searchUserListPopoverController_->setDelegate(nullptr);
        if (searchUserListPopoverController_->isPopoverVisible())
            searchUserListPopoverController_->dismissPopoverAnimated(false);
    }
    if (backgroundTap_) backgroundTap_->setDelegate(nullptr);
    // The tiles go on the main thread, after no frame can reach them.
    setMicTiles({});
}

std::weak_ptr<LRRoomViewController> LRRoomViewController::weakRoom() {
    return sharedRoom();
}

// Needs a shared_ptr that already owns the screen, so neither this nor weakRoom works in the
// constructor or destructor.
std::shared_ptr<LRRoomViewController> LRRoomViewController::sharedRoom() {
    return std::static_pointer_cast<LRRoomViewController>(shared_from_this());
}

std::shared_ptr<LRCurrentRoomItem> LRRoomViewController::currentRoom() const {
    return roomEnv_->currentRoomItem();
}

ui::ViewPtr LRRoomViewController::addPageView(int tag, bool clips) {
    auto page = std::make_shared<ui::View>(kPageFrame);
    page->setTag(tag);
    page->setBackgroundColor(gfx::Color::clear());
    page->setClipsToBounds(clips);
    view()->addSubview(page);
    return page;
}

// Asking again under a pending key restarts the wait: a 5.0 s step asked for again after 2 s runs
// 7 s after the first request.
void LRRoomViewController::performAfter(const std::string& key, double seconds,
                                        void (LRRoomViewController::*step)()) {
    RC_CHECK_THREAD(thread_);
    ui::mainLoop().cancelPerform(this, key);
    std::weak_ptr<LRRoomViewController> self = weakRoom();
    // The delay becomes whole milliseconds, 1.5 s giving 1500, and any smaller fraction is cut
    // off.
    ui::mainLoop().performAfter(this, key, static_cast<int64_t>(seconds * 1000), [self, step] {
        if (auto s = self.lock()) ((*s).*step)();
    });
}

void LRRoomViewController::cancelPerform(const std::string& key) {
    ui::mainLoop().cancelPerform(this, key);
}

void LRRoomViewController::addTouchUp(ui::Button& button,
                                      void (LRRoomViewController::*action)(ui::Button&)) {
    // A strong capture would form a cycle, as the screen's view tree owns the button and the
    // button owns its action.
    std::weak_ptr<LRRoomViewController> self = weakRoom();
    button.addAction(
        [self, action](ui::Control& sender, const ui::Event*) {
            // The locked pointer keeps the screen alive until the action returns, even if the
            // action drops the last other reference.
            auto s = self.lock();
            auto* b = dynamic_cast<ui::Button*>(&sender);
            if (s && b) ((*s).*action)(*b);
        },
        ui::ControlEventTouchUpInside);
}

void LRRoomViewController::addTouchUp(ui::Button& button, void (LRRoomViewController::*action)()) {
    std::weak_ptr<LRRoomViewController> self = weakRoom();
    button.addAction(
        [self, action](ui::Control&, const ui::Event*) {
            if (auto s = self.lock()) ((*s).*action)();
        },
        ui::ControlEventTouchUpInside);
}

void LRRoomViewController::removeViewWithTag(int tag) {
    removeFirstWithTag(tag);
}
