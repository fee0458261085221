// What the room manager tells the frame: the room entered, and a failed
// entry (a move to another room from inside the screen).
#include "app/room/screen/LRRoomViewController.h"
#include "app/router/LRViewUitily.h"
#include "platform/foundation/StringsTable.h"

void LRRoomViewController::OnLoginRoomSucc() {
    RC_CHECK_THREAD(thread_);
    if (popoverControllerRoom_) {
        popoverControllerRoom_->dismissPopoverAnimated(true);
        popoverControllerRoom_->setDelegate(nullptr);
        popoverControllerRoom_.reset();
    }
    removeFullLoadView();
    reloadVideoView();
    switchWithIndex(kPublicChatPage);
    removeToolView();
    updateBadgeView();
}

void LRRoomViewController::OnLoginRoomFailed(int code, const std::optional<std::string>& error) {
    RC_CHECK_THREAD(thread_);
    removeFullLoadView();
    const std::string text = error.value_or(
        platform::localizedString("ERROR_QVM_LOGIN_ROOM_ERROR", "进入房间失败，请您重新尝试！"));
    // The room screen leaves at once: the tip goes to the hall it returns
    // to, where it can be read (on this screen it would leave with it).
    auto hall = roomEnv_->router().mainHallViewController();
    backAction();
    if (hall && hall.get() != this)
        hall->addTipView(text);
    else
        addTipView(text);
}
