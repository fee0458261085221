/*
 * Ties a screen to the room manager: each appearance makes it the current delegate, so the screen
 * shown last receives the callbacks. Chat line results are passed on to the main room screen when
 * that is another object, and leaving the room also unwinds that screen's stack.
 */
#include "app/room/screen/LRRoomBaseViewController.h"

#include "app/router/LRViewUitily.h"
#include "platform/ui/NavigationController.h"

LRRoomBaseViewController::LRRoomBaseViewController(std::shared_ptr<LRRoomScreenEnvironment> roomEnv,
                                                   std::shared_ptr<LRBaseEnvironment> env)
    : LRBaseViewController(std::move(env)),
      roomEnv_(roomEnv ? std::move(roomEnv) : LRRoomScreenEnvironment::shared()) {}

void LRRoomBaseViewController::viewWillAppear(bool animated) {
    LRBaseViewController::viewWillAppear(animated);
    roomEnv_->setRoomDelegate(
        std::dynamic_pointer_cast<services::room::LRRoomWebClientDelegate>(shared_from_this()));
}

void LRRoomBaseViewController::logOutRoom() {
    // Comes first, so the room is left even when there is no room screen or stack to pop.
    roomEnv_->LogOutRoom();
    auto room = roomEnv_->router().mainRoomViewController();
    if (!room) return;
    if (auto nav = room->navigationController()) nav->popToRootViewControllerAnimated(true);
}

void LRRoomBaseViewController::OnSendChatLineResult(int result,
                                                    const services::room::LRSentChatLine& line) {
    auto room = std::dynamic_pointer_cast<services::room::LRRoomWebClientDelegate>(
        roomEnv_->router().mainRoomViewController());
    // Both sides are compared as delegate pointers. Without this test the room screen would
    // forward to itself without end.
    if (room && room.get() != static_cast<services::room::LRRoomWebClientDelegate*>(this)) {
        room->OnSendChatLineResult(result, line);
        return;
    }
    services::room::LRRoomWebClientDelegate::OnSendChatLineResult(result, line);
}
