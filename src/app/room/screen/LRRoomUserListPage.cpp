// Page 2: the room's users, managers and recent partners in three
// segments, a row that opens on the user's details, the report sheet and
// the user search box with its popover.
//
// The frame calls these hooks; until the page is built it is its empty
// page view. Taking the page down is the frame's rule and complete here.
#include "app/room/screen/LRRoomViewController.h"
#include "platform/ui/TextField.h"

void LRRoomViewController::setupUserListView() {
    addPageView(kUserListPageTag, true);
}

void LRRoomViewController::removeUserListView() {
    removeViewWithTag(kUserListPageTag);
    removeViewWithTag(kSearchBoxTag);
    if (searchTextField_) searchTextField_->removeFromSuperview();
}

void LRRoomViewController::userListSendChatWithUserItem(const std::shared_ptr<LRUserItem>&) {}

void LRRoomViewController::userListSendGiftWithUserItem(const std::shared_ptr<LRUserItem>&) {}

void LRRoomViewController::OnUserEnter(int64_t) {}

void LRRoomViewController::OnUserLeave(int64_t) {}

void LRRoomViewController::OnUserInfoRefresh(int64_t) {}

void LRRoomViewController::OnUserInfo(int64_t) {}

void LRRoomViewController::OnFeedBackResult(bool) {}
