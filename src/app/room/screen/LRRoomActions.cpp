// Page 3 (other apps), the title bar's actions (room list, settings,
// favourite), sharing, the popovers of the chat input bar, and the results
// of gifts and favourites.
//
// The frame calls these hooks; until they are built page 3 is its empty
// page view, the bar's buttons do nothing and the results get the base
// screen's answers. A room chosen in the room list is the move inside the
// screen and complete here.
#include "app/room/screen/LRRoomViewController.h"
#include "app/router/LRViewUitily.h"
#include "model/items/LRRoomItem.h"

void LRRoomViewController::setupotherAPPView() {
    addPageView(kOtherAppsPageTag, true);
}

void LRRoomViewController::moreAction(ui::Button&) {}

void LRRoomViewController::settingAction(ui::Button&) {}

void LRRoomViewController::saveRoomAction() {}

void LRRoomViewController::showShareView() {}

void LRRoomViewController::selectedRoomItem(const std::shared_ptr<LRRoomItem>& room) {
    if (popoverControllerRoom_) popoverControllerRoom_->dismissPopoverAnimated(true);
    if (!room) return;
    roomEnv_->router().loginRoomWithRoomItem(room->ID.get(), room->name.get().value_or(""),
                                             sharedRoom(), 1);
}

void LRRoomViewController::OnSendGiftResult(int) {}

void LRRoomViewController::OnGetGiftListSuc() {}

void LRRoomViewController::savePhotosAlbumSuc(bool) {}

void LRRoomViewController::OnStoreRoom(int64_t roomId, int32_t type, bool isSuc) {
    LRRoomBaseViewController::OnStoreRoom(roomId, type, isSuc);
}
